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
        opacity: area.pressed ? 0.8 : 1
        border.width: root.outlined ? 1 : 0
        border.color: VeskStyle.line
        gradient: root.outlined ? null : fill
        color: root.outlined ? (area.containsMouse ? "#1affffff" : "transparent") : "transparent"

        Gradient {
            id: fill
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: area.containsMouse ? Qt.lighter(VeskStyle.magenta, 1.1) : VeskStyle.magenta }
            GradientStop { position: 1; color: area.containsMouse ? Qt.lighter(VeskStyle.violet, 1.1) : VeskStyle.violet }
        }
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
