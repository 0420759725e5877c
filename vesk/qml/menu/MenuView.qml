import QtQuick
import Velkor

// The top bar's menu. A click on an entry closes the menu, then runs the
// entry's action; a click outside only closes it.
PopupView {
    id: root

    readonly property var entries: [
        { "text": "进入官网", "action": "website" },
        { "text": "一键检测", "action": "check" },
        { "text": "安装证书", "action": "installCertificate" },
        { "text": "所有位置信任证书", "action": "trustEverywhere" },
        { "text": "移除证书信任", "action": "untrustEverywhere" },
        { "text": "生成证书", "action": "generateServerCertificate" },
        { "text": "生成CA证书", "action": "generateCaCertificate" },
        { "text": "打开证书文件夹", "action": "certificateFolder" },
        { "text": "打开Hosts文件夹", "action": "hostsFolder" },
        { "text": "打开配置文件夹", "action": "configurationFolder" }
    ]

    alignment: Qt.AlignTop | Qt.AlignRight
    offset: WindowController.macos ? Qt.point(-46, 60) : Qt.point(-116, 60)

    Item {
        width: 128
        height: menuColumn.height

        // A soft shadow under the box.
        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.leftMargin: -2
            anchors.rightMargin: -2
            anchors.bottomMargin: -6
            radius: VeskStyle.radius + 2
            color: "#59000000"
        }

        Rectangle {
            anchors.fill: parent
            radius: VeskStyle.radius
            color: VeskStyle.dialog
            border.color: VeskStyle.line
        }

        Column {
            id: menuColumn
            width: parent.width
            topPadding: 4
            bottomPadding: 4

            Repeater {
                model: root.entries

                delegate: Column {
                    required property var modelData
                    required property int index

                    width: menuColumn.width

                    Rectangle {
                        visible: index > 0
                        x: 10
                        width: parent.width - 20
                        height: 1
                        color: VeskStyle.line
                    }
                    VeskItemButton {
                        objectName: "menuEntry_" + modelData.action
                        width: parent.width
                        text: modelData.text
                        onClicked: {
                            PageRouter.close(root.routeId)
                            if (modelData.action === "check")
                                PageRouter.openOverlay("NotificationView", {}, 0.3)
                            else
                                MenuController.run(modelData.action)
                        }
                    }
                }
            }
        }
    }
}
