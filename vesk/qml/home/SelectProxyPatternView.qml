import QtQuick
import Velkor

// The mode selector: the current mode's name and an arrow; a press opens
// the list of modes. Once a mode has been chosen, the highlight stays on.
Item {
    id: root

    readonly property var labels: ["系统代理模式", "PAC代理模式", "Hosts代理模式"]
    property int pattern: 0
    property bool menuOpen: false
    property bool hovered: false
    property bool hoverLocked: false
    property int menuRoute: -1

    width: row.width + 24
    height: 36

    Component.onCompleted: pattern = HomeController.pattern

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.hovered ? "#2effffff" : "#14ffffff"
        border.color: root.hovered ? VeskStyle.violet : VeskStyle.line
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        Text {
            objectName: "patternLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.labels[Math.min(root.pattern, 2)]
            color: VeskStyle.text
            font.pixelSize: VeskStyle.body
        }
        Image {
            objectName: "patternArrow"
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            source: root.menuOpen ? "qrc:/assets/images/ic_arrow_up.png"
                                  : "qrc:/assets/images/ic_arrow_down.png"
            sourceSize: Qt.size(24, 24)
            opacity: root.menuOpen || root.hovered ? 1 : 0.6
        }
    }

    HoverHandler {
        onHoveredChanged: {
            if (!root.hoverLocked)
                root.hovered = hovered
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onPressed: {
            root.menuOpen = true
            root.menuRoute = PageRouter.openOverlay("SelectProxyPatternMenuView", {}, 0.3)
        }
    }

    Connections {
        target: PageRouter

        function onClosed(routeId, result) {
            if (routeId !== root.menuRoute)
                return
            root.menuOpen = false
            root.menuRoute = -1
            if (typeof result === "number") {
                HomeController.selectPattern(result)
                root.hovered = true
                root.hoverLocked = true
                root.pattern = result
            }
        }
    }
}
