import QtQuick
import Velkor

// The toasts, newest at the bottom, in the upper middle of the window.
Item {
    id: root

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 76
        spacing: 8

        Repeater {
            model: Toaster.messages

            delegate: Rectangle {
                required property string modelData

                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(label.implicitWidth + 40, root.width - 80)
                height: label.implicitHeight + 20
                radius: height / 2
                color: "#e61a1430"
                border.color: VeskStyle.line

                Text {
                    id: label
                    anchors.centerIn: parent
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: parent.modelData
                    color: VeskStyle.text
                    font.pixelSize: VeskStyle.body
                }

                NumberAnimation on opacity {
                    from: 0
                    to: 1
                    duration: 200
                }
            }
        }
    }
}
