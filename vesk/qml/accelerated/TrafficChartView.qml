import QtQuick
import QtCharts
import Velkor

// The response sizes: the last 21 values as a smooth violet line over a
// fading area, four dashed intervals, and their byte labels in a band of
// 81 px on the left.
Rectangle {
    id: root

    // x 0…20, y 0…4 (in intervals), and the labels of y = 0…4.
    property var points: []
    property var labels: []

    radius: VeskStyle.radius
    color: VeskStyle.card
    border.color: VeskStyle.line
    layer.enabled: true

    onPointsChanged: {
        ChartStyle.plotSmoothed(upper, points)
        ChartStyle.plotSmoothed(line, points)
    }

    ChartView {
        id: chart
        anchors.fill: parent
        anchors.leftMargin: 81
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        anchors.rightMargin: 18
        margins.top: 0
        margins.bottom: 0
        margins.left: 0
        margins.right: 0
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        backgroundRoundness: 0
        legend.visible: false
        antialiasing: true
        animationOptions: ChartView.SeriesAnimations
        animationDuration: 150
        animationEasingCurve.type: Easing.Linear

        ValueAxis {
            id: axisX
            min: 0
            max: 20
            labelsVisible: false
            lineVisible: false
            gridVisible: false
        }
        ValueAxis {
            id: axisY
            min: 0
            max: 4
            tickCount: 5
            labelsVisible: false
            lineVisible: false
        }
        AreaSeries {
            id: area
            axisX: axisX
            axisY: axisY
            upperSeries: LineSeries { id: upper }
        }
        LineSeries {
            id: line
            axisX: axisX
            axisY: axisY
            width: 1
            color: VeskStyle.violet
        }

        Component.onCompleted: {
            ChartStyle.dashGridLines(axisY, "#33ffffff")
            ChartStyle.fadeArea(area, VeskStyle.violet)
            ChartStyle.plotSmoothed(upper, root.points)
            ChartStyle.plotSmoothed(line, root.points)
        }
    }

    Repeater {
        model: root.labels

        delegate: Text {
            required property string modelData
            required property int index

            objectName: "axisLabel_" + index
            x: 8
            width: 81 - 20
            y: chart.y + chart.plotArea.y + chart.plotArea.height * (1 - index / 4) - height / 2
            horizontalAlignment: Text.AlignRight
            text: modelData
            color: "white"
            font.pixelSize: 14
        }
    }
}
