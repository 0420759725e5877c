import QtQuick
import Velkor

// The scripts panel: the active scripts in two columns, or that the plugin
// feature is off.
Rectangle {
    id: root

    property bool scriptsEnabled: true
    property var names: []

    width: 427
    height: 140
    radius: VeskStyle.radius
    color: VeskStyle.card
    border.color: VeskStyle.line

    Text {
        x: 18
        y: 16
        visible: root.scriptsEnabled
        text: "已开启插件"
        color: VeskStyle.text
        font.pixelSize: VeskStyle.title
        font.bold: true
    }

    GridView {
        x: 18
        y: 52
        width: parent.width - 36
        height: 60
        visible: root.scriptsEnabled
        cellWidth: width / 2
        cellHeight: cellWidth / 6
        clip: true
        interactive: contentHeight > height
        model: root.names

        delegate: AcceleratedScriptInfo {
            required property string modelData

            width: GridView.view.cellWidth
            height: GridView.view.cellHeight
            name: modelData
        }
    }

    Text {
        anchors.centerIn: parent
        visible: !root.scriptsEnabled
        text: "未启用插件功能"
        color: VeskStyle.mutedText
        font.pixelSize: VeskStyle.body
    }
}
