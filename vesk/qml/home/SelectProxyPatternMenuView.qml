import QtQuick
import Velkor

// The list of modes, 160 wide, under the window's top right corner; a
// choice closes it with the mode's index.
PopupView {
    id: root

    readonly property var entries: [
        { "text": "  Hosts代理模式", "pattern": 2 },
        { "text": "  系统代理模式", "pattern": 0 },
        { "text": "  PAC代理模式(推荐)", "pattern": 1 }
    ]

    alignment: Qt.AlignTop | Qt.AlignRight
    offset: Qt.point(-40, 440)

    Rectangle {
        width: 160
        height: list.height
        radius: VeskStyle.radius
        color: VeskStyle.dialog
        border.color: VeskStyle.line

        Column {
            id: list
            width: parent.width
            topPadding: 4
            bottomPadding: 4

            Repeater {
                model: root.entries

                delegate: Column {
                    required property var modelData
                    required property int index

                    width: list.width

                    Rectangle {
                        visible: index > 0
                        x: 10
                        width: parent.width - 20
                        height: 1
                        color: VeskStyle.line
                    }
                    VeskItemButton {
                        objectName: "pattern_" + modelData.pattern
                        width: parent.width
                        text: modelData.text
                        onClicked: PageRouter.close(root.routeId, modelData.pattern)
                    }
                }
            }
        }
    }
}
