import QtQuick
import Velkor

// The resting halo: a soft violet glow outside a circle of the given size,
// nothing inside it. Painted once.
Item {
    id: root

    property real size: 222
    readonly property real glow: 100

    width: size
    height: size

    Canvas {
        anchors.centerIn: parent
        width: root.size + 2 * root.glow
        height: width
        renderTarget: Canvas.Image
        renderStrategy: Canvas.Immediate

        onPaint: {
            const ctx = getContext("2d")
            const centre = width / 2
            const edge = root.size / 2
            ctx.clearRect(0, 0, width, height)
            const halo = ctx.createRadialGradient(centre, centre, edge, centre, centre, centre)
            halo.addColorStop(0, Qt.rgba(0.55, 0.36, 0.96, 0.12))
            halo.addColorStop(0.35, Qt.rgba(0.55, 0.36, 0.96, 0.05))
            halo.addColorStop(1, Qt.rgba(0.55, 0.36, 0.96, 0))
            ctx.fillStyle = halo
            ctx.beginPath()
            ctx.arc(centre, centre, centre, 0, 2 * Math.PI)
            ctx.arc(centre, centre, edge, 0, 2 * Math.PI, true)
            ctx.fill()
        }
    }
}
