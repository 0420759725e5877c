import QtQuick
import Velkor

// The acceleration page: the logo with its ring and halo, the promise, the
// accelerate button, the version, the two switches and the mode selector.
Item {
    id: root

    // The home screen's decoration clock, in milliseconds.
    property real clockMs: 0

    Item {
        id: emblem
        anchors.horizontalCenter: parent.horizontalCenter
        y: 124
        width: 250
        height: 250

        BreathCircleView {
            anchors.centerIn: parent
            diameter: 242
            clockMs: root.clockMs
            color: "#1affffff"
        }
        CircleHaloDefault {
            anchors.centerIn: parent
            size: 222
            visible: !HomeController.isAccelerating
        }
        CircleHalo {
            objectName: "animatedHalo"
            anchors.centerIn: parent
            visible: HomeController.isAccelerating
        }
        LogoView {
            anchors.centerIn: parent
            outerSize: 222
            imageSize: Qt.size(129, 96)
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: emblem.bottom
        anchors.topMargin: 18
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "稳定连接，一键加速"
            color: VeskStyle.text
            font.pixelSize: VeskStyle.headline
            font.bold: true
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "同时支持EA加速"
            color: VeskStyle.mutedText
            font.pixelSize: VeskStyle.body
        }
        Item { width: 1; height: 8 }
        VeskAccelerationButton {
            objectName: "accelerationButton"
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "版本号：" + HomeController.version
            color: VeskStyle.mutedText
            font.pixelSize: VeskStyle.small
        }
    }

    Row {
        x: 36
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 30
        spacing: 28

        Repeater {
            model: [
                { "label": "跳过证书校验", "name": "skipCertificateCheck" },
                { "label": "启用插件", "name": "scriptsEnabled" }
            ]

            delegate: Row {
                required property var modelData

                spacing: 8

                VeskSwitch {
                    objectName: "switch_" + modelData.name
                    anchors.verticalCenter: parent.verticalCenter
                    checked: HomeController[modelData.name]
                    onToggled: (on) => HomeController[modelData.name] = on
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.label
                    color: VeskStyle.text
                    font.pixelSize: VeskStyle.body
                }
            }
        }
    }

    SelectProxyPatternView {
        anchors.right: parent.right
        anchors.rightMargin: 36
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
    }
}
