import QtQuick

// A 2 px ring whose diameter swings between D - 5 and D + 5, 2 s each way.
Item {
    id: root

    property real diameter: 242
    property color color: "#1affffff"

    width: diameter + 10
    height: diameter + 10

    Rectangle {
        id: ring
        anchors.centerIn: parent
        width: root.diameter - 5
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: root.color

        SequentialAnimation on width {
            loops: Animation.Infinite
            running: root.visible
            NumberAnimation { from: root.diameter - 5; to: root.diameter + 5; duration: 2000 }
            NumberAnimation { from: root.diameter + 5; to: root.diameter - 5; duration: 2000 }
        }
    }
}
