import QtQuick
import Velkor

// One row of the check: its title, "成功" in green when all is well, and
// the repair button when the row offers one.
Item {
    id: root

    property string title
    property bool succeeded: false
    property string actionText
    signal actionClicked

    height: 44

    Text {
        objectName: root.objectName + "_title"
        anchors.left: parent.left
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        color: VeskStyle.text
        font.pixelSize: VeskStyle.body
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    Item {
        id: trailing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(success.visible ? success.implicitWidth : 0, button.visible ? button.width : 0)
        height: 32

        Text {
            id: success
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: root.succeeded
            text: "成功"
            color: VeskStyle.success
            font.pixelSize: VeskStyle.body
        }
        VeskButton {
            id: button
            objectName: root.objectName + "_button"
            anchors.right: parent.right
            visible: root.actionText !== ""
            width: 88
            height: 32
            text: root.actionText
            onClicked: root.actionClicked()
        }
    }
}
