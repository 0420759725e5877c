import QtQuick
import Velkor

// One active script: a check mark and its name on one line.
Item {
    id: root

    property string name

    Image {
        id: mark
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        source: "qrc:/assets/images/ic_check.png"
        sourceSize: Qt.size(32, 32)
    }

    Text {
        anchors.left: mark.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.name
        color: VeskStyle.text
        font.pixelSize: VeskStyle.small + 1
        elide: Text.ElideRight
    }
}
