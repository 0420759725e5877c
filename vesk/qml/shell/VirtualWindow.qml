import QtQuick
import QtQuick.Window
import Velkor

// The frame of every screen: a strip along the top (100 px high, 200 px in
// from each side) drags the window while clicks still reach what lies under
// it; while shown, the window's close stops the current run.
Item {
    id: root

    property int routeId: -1
    property var arguments: ({})
    default property alias content: container.data

    // Beneath the content: its handler takes only a passive grab at a
    // press, so the press still reaches the tabs and buttons above it, and
    // takes the drag over once the pointer moves.
    Item {
        id: dragStrip
        objectName: "dragStrip"
        readonly property bool dragging: handler.active
        x: 200
        width: parent.width - 400
        height: 100

        DragHandler {
            id: handler
            target: null
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: {
                if (active && root.Window.window)
                    root.Window.window.startSystemMove()
            }
        }
    }

    Item {
        id: container
        anchors.fill: parent
    }

    Connections {
        target: root.Window.window
        enabled: root.visible

        function onClosing(close) {
            WindowController.windowClosing()
        }
    }
}
