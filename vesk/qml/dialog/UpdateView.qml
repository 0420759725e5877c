import QtQuick
import Velkor

// A newer version: its number and release notes; "确定" installs it, the
// close icon and "取消" leave things as they are.
Item {
    id: root

    property int routeId: -1
    property var arguments: ({})

    anchors.fill: parent

    VeskDialogView {
        title: "版本更新" + (root.arguments.version || "")
        onCancelled: PageRouter.close(root.routeId)
        onConfirmed: PageRouter.confirm(root.routeId)

        Flickable {
            width: parent.width
            height: Math.min(notes.height, 100)
            contentHeight: notes.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Text {
                id: notes
                width: parent.width
                text: root.arguments.releaseNotes || ""
                color: VeskStyle.mutedText
                font.pixelSize: VeskStyle.small + 1
                wrapMode: Text.Wrap
            }
        }
    }
}
