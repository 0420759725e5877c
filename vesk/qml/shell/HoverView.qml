import QtQuick

// Tells whether the pointer is over its content.
Item {
    id: root

    default property alias content: container.data
    signal hoverChanged(bool hovered)

    implicitWidth: container.childrenRect.width
    implicitHeight: container.childrenRect.height

    Item {
        id: container
        anchors.fill: parent
    }

    HoverHandler {
        onHoveredChanged: root.hoverChanged(hovered)
    }
}
