import QtQuick
import Velkor

// The environment check panel: a box 280 wide at the bottom right with a
// close icon over its rows. A click anywhere but on a row's button closes
// it; each opening checks anew.
PopupView {
    id: root

    alignment: Qt.AlignBottom | Qt.AlignRight
    offset: Qt.point(-36, -48)

    Rectangle {
        width: 280
        height: panel.height + 40
        radius: VeskStyle.radius
        color: VeskStyle.dialog
        border.color: VeskStyle.line

        Image {
            objectName: "closeIcon"
            anchors.right: parent.right
            anchors.rightMargin: 12
            y: 12
            width: 16
            height: 16
            source: "qrc:/assets/images/ic_close.png"
            sourceSize: Qt.size(32, 32)
            opacity: 0.7
        }

        CheckInfoView {
            id: panel
            x: 16
            y: 32
            width: parent.width - 32
        }
    }
}
