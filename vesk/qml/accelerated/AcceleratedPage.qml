import QtQuick
import Velkor

// The screen of a running acceleration: how long, in which mode, on which
// port, the traffic and the response sizes, the active scripts, and the
// way to stop.
VirtualWindow {
    id: root

    property int stopRoute: -1

    AcceleratedController {
        id: controller
    }

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/bg_accelerated.png"
        sourceSize: Qt.size(1000, 650)
    }

    TopBarView {}

    DecorationClock {
        id: clock
        running: root.visible
    }

    Item {
        id: emblem
        x: 50 + (258 - width) / 2
        y: 84
        width: 210
        height: 210

        BreathCircleView {
            anchors.centerIn: parent
            diameter: 196
            clockMs: clock.elapsed
            color: "#1affffff"
        }
        CircleHaloDefault {
            anchors.centerIn: parent
            size: 176
        }
        LogoView {
            anchors.centerIn: parent
            outerSize: 180
            imageSize: Qt.size(105, 78)
        }
    }

    Column {
        x: 50
        width: 258
        anchors.top: emblem.bottom
        anchors.topMargin: 16
        spacing: 10

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "已加速"
            color: VeskStyle.text
            font.pixelSize: VeskStyle.headline
            font.bold: true
        }
        Text {
            objectName: "runningTime"
            anchors.horizontalCenter: parent.horizontalCenter
            text: controller.elapsedText
            color: VeskStyle.text
            font.pixelSize: 30
            font.family: "monospace"
        }
        Text {
            objectName: "modeLabel"
            anchors.horizontalCenter: parent.horizontalCenter
            text: controller.modeText
            color: VeskStyle.mutedText
            font.pixelSize: VeskStyle.body
        }
        Item { width: 1; height: 14 }
        VeskButton {
            objectName: "stopButton"
            width: 258
            height: 50
            text: "断开加速"
            onClicked: root.stopRoute = PageRouter.openOverlay("StopAcceleratingDialog", {}, 0.4)
        }
    }

    Text {
        objectName: "portLine"
        x: 50
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        visible: controller.proxyPort !== ""
        text: "端口号：" + controller.proxyPort
        color: VeskStyle.mutedText
        font.pixelSize: VeskStyle.body
    }

    Row {
        id: cards
        x: 336
        y: 84
        spacing: 16

        InfoCardView {
            clockMs: clock.elapsed
            objectName: "trafficCard"
            lastText: controller.lastText
            totalText: controller.totalText
        }
        ScriptsInfoView {
            scriptsEnabled: controller.scriptsEnabled
            names: controller.scriptNames
        }
    }

    TrafficChartView {
        objectName: "trafficChart"
        x: 336
        anchors.top: cards.bottom
        anchors.topMargin: 20
        width: 204 + 16 + 427
        height: 244
        points: controller.chartPoints
        labels: controller.axisLabels
    }

    Connections {
        target: PageRouter

        function onClosed(routeId, result) {
            if (routeId === root.stopRoute && result === true)
                HomeController.triggerAcceleration()
        }
    }
}
