import QtQuick
import Qt.labs.lottieqt

// A looping animation asset whose frames follow a decoration clock.
LottieAnimation {
    id: root

    // The clock's time in milliseconds.
    property real clockMs: 0

    autoPlay: false
    onClockMsChanged: {
        if (status !== LottieAnimation.Ready)
            return
        const frames = endFrame - startFrame + 1
        gotoAndStop(startFrame + Math.floor(clockMs * frameRate / 1000) % frames)
    }
}
