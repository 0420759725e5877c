import QtQuick
import Velkor

// The confirmation of a stop: "确定" closes it with true; the close icon
// and "取消" close it with nothing.
Item {
    id: root

    property int routeId: -1
    property var arguments: ({})

    anchors.fill: parent

    VeskDialogView {
        title: "停止加速"
        onCancelled: PageRouter.close(root.routeId)
        onConfirmed: PageRouter.confirm(root.routeId)

        Text {
            width: parent.width
            text: "断开加速会停止已加速的页面确认要断开吗"
            color: VeskStyle.mutedText
            font.pixelSize: VeskStyle.body
            wrapMode: Text.Wrap
        }
    }
}
