import QtQuick
import Velkor

// Offers to end the process that holds a port: "确定" runs the confirm
// action, which closes the dialog with whether the process ended; the close
// icon, "取消" and a click beside the dialog close it with nothing.
PopupView {
    id: root

    alignment: Qt.AlignCenter

    Item {
        width: root.width
        height: root.height

        VeskDialogView {
            background: "#2b1b57"
            onCancelled: PageRouter.close(root.routeId)
            onConfirmed: PageRouter.confirm(root.routeId)

            Text {
                objectName: "killText"
                width: parent.width
                textFormat: Text.StyledText
                text: "检测到 <b>" + root.arguments.processName + "</b> 正在占用端口"
                      + root.arguments.port + "，是否尝试结束进程？"
                color: VeskStyle.text
                font.pixelSize: VeskStyle.body + 1
                wrapMode: Text.Wrap
            }
        }
    }
}
