import QtQuick
import Velkor

// The rows of the check: hosts and port in hosts mode, the certificate
// always.
Column {
    id: root

    spacing: 4

    CheckController {
        id: controller
    }

    Repeater {
        model: controller.rows

        delegate: CheckInfoItemView {
            required property var modelData
            required property int index

            objectName: "checkRow_" + index
            width: root.width
            title: modelData.title
            succeeded: modelData.succeeded
            actionText: modelData.actionText || ""
            onActionClicked: controller.runAction(modelData.action)
        }
    }
}
