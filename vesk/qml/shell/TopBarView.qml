import QtQuick
import QtQuick.Window
import Velkor

// The bar over the top of every screen: the icon and title, the menu, and
// on Windows and Linux minimise and close.
Item {
    id: root

    height: 56
    anchors.left: parent.left
    anchors.right: parent.right

    Image {
        id: icon
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        source: "qrc:/assets/images/icons/icon-64x64.png"
        sourceSize: Qt.size(64, 64)
    }

    Text {
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "Velkor加速器"
        color: VeskStyle.text
        font.pixelSize: VeskStyle.title
        font.bold: true
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        TopBarItemView {
            objectName: "menuButton"
            icon: "qrc:/assets/images/ic_more.png"
            reactOnPress: true
            onActivated: PageRouter.openOverlay("MenuView", {}, 0.3)
        }
        TopBarItemView {
            objectName: "minimiseButton"
            visible: WindowController.windowButtonsShown
            icon: "qrc:/assets/images/ic_minimum.png"
            onActivated: root.Window.window.showMinimized()
        }
        TopBarItemView {
            objectName: "closeButton"
            visible: WindowController.windowButtonsShown
            icon: "qrc:/assets/images/ic_close.png"
            onActivated: WindowController.closeWindow()
        }
    }
}
