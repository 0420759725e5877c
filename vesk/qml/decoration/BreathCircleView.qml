import QtQuick

// A 2 px ring whose diameter swings between D - 5 and D + 5, 2 s each way,
// on a decoration clock.
Item {
    id: root

    property real diameter: 242
    property color color: "#1affffff"
    // The clock's time in milliseconds.
    property real clockMs: 0
    // 0 to 1 and back every 4 s.
    readonly property real swing: {
        const t = (clockMs % 4000) / 2000
        return t < 1 ? t : 2 - t
    }

    width: diameter + 10
    height: diameter + 10

    Rectangle {
        id: ring
        anchors.centerIn: parent
        width: root.diameter - 5 + 10 * root.swing
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: root.color
    }
}
