import QtQuick

// The one clock of a screen's decorations. The scene is drawn whole at
// every change, so the star field, the breathing ring and the animations
// all move on these 30 ticks a second instead of each asking for frames of
// its own.
Timer {
    // Milliseconds since the clock first ran.
    property real elapsed: 0

    interval: 33
    repeat: true
    onTriggered: elapsed += interval
}
