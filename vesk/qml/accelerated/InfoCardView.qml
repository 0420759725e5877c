import QtQuick
import Velkor

// The traffic card: the latest response's size in large type and the total
// since the screen opened.
Rectangle {
    id: root

    // The screen's decoration clock, in milliseconds.
    property real clockMs: 0

    property string lastText
    property string totalText

    width: 204
    height: 140
    radius: VeskStyle.radius
    color: VeskStyle.card
    border.color: VeskStyle.line
    layer.enabled: true

    Text {
        objectName: "lastText"
        x: 18
        y: 22
        width: parent.width - 36 - 48
        text: root.lastText
        color: VeskStyle.text
        font.pixelSize: 30
        font.bold: true
        elide: Text.ElideRight
    }

    ClockedLottie {
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 16
        width: 48
        height: 48
        source: "qrc:/assets/lottie/reduce.json"
        clockMs: root.clockMs
    }

    Text {
        objectName: "totalText"
        x: 18
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        width: parent.width - 36
        text: "总流量:" + root.totalText
        color: VeskStyle.mutedText
        font.pixelSize: VeskStyle.body
        elide: Text.ElideRight
    }
}
