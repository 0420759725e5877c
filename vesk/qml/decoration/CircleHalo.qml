import QtQuick
import Qt5Compat.GraphicalEffects
import Velkor

// The halo of a pending start, 222 × 222: a purple ring whose blur breathes
// (sigma 10 to 30 and back, 2 s each way) under a pink and purple sweep
// ring, the whole turning once every 2 s.
Item {
    id: root

    readonly property real size: 222
    readonly property real pad: 70
    property real sigma: 10

    width: size
    height: size

    SequentialAnimation on sigma {
        running: root.visible
        loops: Animation.Infinite
        NumberAnimation { from: 10; to: 30; duration: 2000; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 30; to: 10; duration: 2000; easing.type: Easing.InOutQuad }
    }

    RotationAnimator on rotation {
        running: root.visible
        loops: Animation.Infinite
        from: 0
        to: 360
        duration: 2000
    }

    Item {
        id: purpleRing
        anchors.centerIn: parent
        width: root.size + 2 * root.pad
        height: width
        visible: false

        Rectangle {
            anchors.centerIn: parent
            width: root.size + 28
            height: width
            radius: width / 2
            color: "transparent"
            border.width: 28
            border.color: VeskStyle.purple
        }
    }

    FastBlur {
        anchors.fill: purpleRing
        source: purpleRing
        radius: root.sigma * 2
        transparentBorder: true
    }

    // The solid blur: the sweep ring (above) over its own soft edge.
    FastBlur {
        anchors.fill: sweepRing
        source: sweepRing
        radius: 8
        transparentBorder: true
    }

    Canvas {
        id: sweepRing
        anchors.centerIn: parent
        width: root.size + 40
        height: width
        renderTarget: Canvas.Image
        renderStrategy: Canvas.Immediate

        onPaint: {
            const ctx = getContext("2d")
            const centre = width / 2
            const sweep = ctx.createConicalGradient(centre, centre, 0)
            const colours = [VeskStyle.pink, VeskStyle.purple, VeskStyle.pink,
                             VeskStyle.pink, VeskStyle.purple, VeskStyle.pink]
            for (let i = 0; i < colours.length; ++i)
                sweep.addColorStop(i / 6, colours[i])
            ctx.clearRect(0, 0, width, height)
            ctx.lineWidth = 16
            ctx.strokeStyle = sweep
            ctx.beginPath()
            ctx.arc(centre, centre, root.size / 2, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }
}
