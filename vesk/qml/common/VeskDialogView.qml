import QtQuick
import Velkor

// The frame of a 500 × 216 dialog: the application icon, a title, the body,
// a close icon and the buttons "取消" and "确定". Placed in the middle of the
// window; clicks on it stay in it.
Rectangle {
    id: root

    property string title
    default property alias body: content.data
    property color background: VeskStyle.dialog
    signal cancelled
    signal confirmed

    width: 500
    height: 216
    radius: VeskStyle.radius
    color: background
    border.color: VeskStyle.line
    anchors.centerIn: parent

    MouseArea { anchors.fill: parent }

    Image {
        id: icon
        x: 24
        y: 24
        width: 72
        height: 72
        source: "qrc:/assets/images/icons/icon-64x64.png"
        sourceSize: Qt.size(72, 72)
    }

    Text {
        id: heading
        anchors.left: icon.right
        anchors.leftMargin: 18
        anchors.right: closeIcon.left
        anchors.rightMargin: 12
        y: 28
        text: root.title
        color: VeskStyle.text
        font.pixelSize: VeskStyle.title + 2
        font.bold: true
        elide: Text.ElideRight
    }

    Item {
        id: content
        anchors.left: heading.left
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.top: heading.bottom
        anchors.topMargin: 10
        anchors.bottom: buttons.top
        anchors.bottomMargin: 12
    }

    Image {
        id: closeIcon
        objectName: "closeIcon"
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16
        width: 16
        height: 16
        source: "qrc:/assets/images/ic_close.png"
        sourceSize: Qt.size(32, 32)
        opacity: closeArea.containsMouse ? 1 : 0.6

        MouseArea {
            id: closeArea
            anchors.fill: parent
            anchors.margins: -6
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.cancelled()
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        spacing: 12

        VeskButton {
            objectName: "cancelButton"
            width: 96
            height: 36
            outlined: true
            text: "取消"
            onClicked: root.cancelled()
        }
        VeskButton {
            objectName: "confirmButton"
            width: 96
            height: 36
            text: "确定"
            onClicked: root.confirmed()
        }
    }
}
