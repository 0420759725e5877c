import QtQuick
import Velkor

// A pill with a gradient fill and a short text.
Item {
    id: root

    property string text
    property bool outlined: false
    signal clicked

    implicitWidth: 88
    implicitHeight: 32

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        visible: !root.outlined
        opacity: area.pressed ? 0.8 : 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: area.containsMouse ? Qt.lighter(VeskStyle.magenta, 1.1) : VeskStyle.magenta }
            GradientStop { position: 1; color: area.containsMouse ? Qt.lighter(VeskStyle.violet, 1.1) : VeskStyle.violet }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        visible: root.outlined
        opacity: area.pressed ? 0.8 : 1
        border.width: 1
        border.color: VeskStyle.line
        color: area.containsMouse ? "#1affffff" : "transparent"
    }

    Text {
        anchors.centerIn: parent
        text: root.text
        color: VeskStyle.text
        font.pixelSize: root.height >= 44 ? VeskStyle.title : VeskStyle.small
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
