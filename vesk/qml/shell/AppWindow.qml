import QtQuick
import QtQuick.Window
import Velkor

// The one window: 1000 × 650, frameless, not resizable, centred. Its
// screens are the router's routes, the home screen first; the toasts lie
// above all of them.
Window {
    id: window

    readonly property var components: ({
        "HomePage": homePage,
        "AcceleratedPage": acceleratedPage,
        "StopAcceleratingDialog": stopDialog,
        "KillView": killView,
        "UpdateView": updateView,
        "MenuView": menuView,
        "SelectProxyPatternMenuView": patternMenu,
        "NotificationView": notificationView
    })

    width: 1000
    height: 650
    minimumWidth: 1000
    maximumWidth: 1000
    minimumHeight: 650
    maximumHeight: 650
    x: Screen.virtualX + (Screen.width - width) / 2
    y: Screen.virtualY + (Screen.height - height) / 2
    flags: Qt.Window | Qt.FramelessWindowHint
    color: "transparent"
    title: "Velkor加速器"
    visible: true

    Repeater {
        model: PageRouter

        delegate: Item {
            id: route

            required property int index
            required property string page
            required property var arguments
            required property bool overlay
            required property real veil
            required property int routeId

            width: window.width
            height: window.height
            // A screen under a full page is not drawn at all.
            visible: PageRouter.depth > 0 && !PageRouter.isCovered(index)

            Rectangle {
                anchors.fill: parent
                visible: route.overlay
                color: "black"
                opacity: route.veil
            }
            // The veil keeps the pointer from the screens below; it does not
            // close the route.
            MouseArea {
                anchors.fill: parent
                visible: route.overlay
                hoverEnabled: true
            }

            Loader {
                id: loader
                anchors.fill: parent
                sourceComponent: window.components[route.page]
                onLoaded: {
                    item.routeId = route.routeId
                    item.arguments = route.arguments
                }
            }

            // Pages come in with a short fade and slide; overlays at once.
            NumberAnimation on opacity {
                running: !route.overlay && route.index > 0
                from: 0
                to: 1
                duration: 250
                easing.type: Easing.OutCubic
            }
        }
    }

    ToastView {
        anchors.fill: parent
    }

    Component { id: homePage; HomePage {} }
    Component { id: acceleratedPage; AcceleratedPage {} }
    Component { id: stopDialog; StopAcceleratingDialog {} }
    Component { id: killView; KillView {} }
    Component { id: updateView; UpdateView {} }
    Component { id: menuView; MenuView {} }
    Component { id: patternMenu; SelectProxyPatternMenuView {} }
    Component { id: notificationView; NotificationView {} }
}
