import QtQuick
import Velkor

// The plugins page: every script of the configuration with its switch, in
// three columns.
Item {
    id: root

    HomeScriptController {
        id: controller
    }

    GridView {
        id: grid
        objectName: "scriptGrid"
        anchors.fill: parent
        anchors.topMargin: 112
        anchors.bottomMargin: 16
        anchors.leftMargin: (parent.width - 3 * cellWidth + 20) / 2
        cellWidth: 294 + 20
        cellHeight: 122 + 20
        clip: true
        model: controller.scripts

        delegate: HomeScriptViewItem {
            required property var modelData
            required property int index

            name: modelData.name
            desc: modelData.desc
            scriptEnabled: modelData.enable
            onToggled: (on) => controller.setEnabled(index, on)
        }
    }
}
