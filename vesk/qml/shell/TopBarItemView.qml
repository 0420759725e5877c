import QtQuick
import Velkor

// A 16 × 16 icon button of the top bar, lightly highlighted under the
// pointer.
Item {
    id: root

    property url icon
    property bool reactOnPress: false
    signal activated

    width: 32
    height: 32

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "#1fffffff"
        visible: area.containsMouse
    }

    Image {
        anchors.centerIn: parent
        width: 16
        height: 16
        source: root.icon
        sourceSize: Qt.size(32, 32)
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: if (root.reactOnPress) root.activated()
        onClicked: if (!root.reactOnPress) root.activated()
    }
}
