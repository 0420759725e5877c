import QtQuick
import Velkor

// One script's tile: its name on one line, its description (scrollable)
// and its switch.
Rectangle {
    id: root

    property string name
    property string desc
    property bool scriptEnabled: false
    signal toggled(bool on)

    width: 294
    height: 122
    radius: VeskStyle.radius
    color: VeskStyle.card
    border.color: VeskStyle.line

    Text {
        id: title
        x: 16
        y: 14
        width: parent.width - 32 - toggle.width - 8
        text: root.name
        color: VeskStyle.text
        font.pixelSize: VeskStyle.title
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    VeskSwitch {
        id: toggle
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: title.verticalCenter
        checked: root.scriptEnabled
        onToggled: (on) => root.toggled(on)
    }

    Flickable {
        x: 16
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: parent.width - 32
        contentHeight: description.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Text {
            id: description
            width: parent.width
            text: root.desc
            color: VeskStyle.mutedText
            font.pixelSize: VeskStyle.small
            wrapMode: Text.Wrap
            lineHeight: 1.2
        }
    }
}
