import QtQuick
import Velkor

// The 200 × 50 accelerate button: a pill with a gradient border, filled
// with the gradient under the pointer. Idle it starts a run; while a start
// is pending it reads "正在加速..." and, under the pointer, offers
// "取消加速".
Item {
    id: root

    readonly property bool starting: HomeController.isAccelerating
    readonly property bool hovered: area.containsMouse

    width: 200
    height: 50

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: VeskStyle.magenta }
            GradientStop { position: 1; color: VeskStyle.violet }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            radius: height / 2
            color: VeskStyle.nightBottom
            opacity: root.hovered ? 0 : 0.85
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 6
        visible: !root.starting

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: "qrc:/assets/images/ic_lightning.png"
            sourceSize: Qt.size(40, 40)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "加速"
            color: VeskStyle.text
            font.pixelSize: VeskStyle.title + 2
            font.bold: true
        }
    }

    Text {
        objectName: "startingLabel"
        anchors.centerIn: parent
        visible: root.starting
        text: root.hovered ? "取消加速" : "正在加速..."
        color: VeskStyle.text
        font.pixelSize: VeskStyle.title + 2
        font.bold: true
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (root.starting)
                HomeController.cancelAcceleration()
            else
                HomeController.triggerAcceleration()
        }
    }
}
