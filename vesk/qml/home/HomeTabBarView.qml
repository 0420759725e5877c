import QtQuick
import Velkor

// The tabs "加速" and "插件", the chosen one underlined.
Row {
    id: root

    property int currentIndex: 0
    signal tabChosen(int index)

    spacing: 40

    Repeater {
        model: ["加速", "插件"]

        delegate: Item {
            required property string modelData
            required property int index

            objectName: "tab_" + index
            width: label.implicitWidth + 16
            height: 36

            Text {
                id: label
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                text: parent.modelData
                color: parent.index === root.currentIndex ? VeskStyle.text : VeskStyle.mutedText
                font.pixelSize: VeskStyle.title
                font.bold: parent.index === root.currentIndex
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                width: 20
                height: 3
                radius: 1.5
                visible: parent.index === root.currentIndex
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: VeskStyle.magenta }
                    GradientStop { position: 1; color: VeskStyle.violet }
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.tabChosen(parent.index)
            }
        }
    }
}
