import QtQuick
import Velkor

// An overlay that closes at a click anywhere (a button inside it takes its
// own clicks); its content sits at `alignment` shifted by `offset`.
Item {
    id: root

    property int routeId: -1
    property var arguments: ({})
    property int alignment: Qt.AlignCenter
    property point offset: Qt.point(0, 0)
    default property alias content: box.data

    anchors.fill: parent

    MouseArea {
        anchors.fill: parent
        onClicked: PageRouter.close(root.routeId)
    }

    Item {
        id: box
        width: childrenRect.width
        height: childrenRect.height
        x: root.offset.x + ((root.alignment & Qt.AlignRight) ? root.width - width
                            : (root.alignment & Qt.AlignLeft) ? 0 : (root.width - width) / 2)
        y: root.offset.y + ((root.alignment & Qt.AlignBottom) ? root.height - height
                            : (root.alignment & Qt.AlignTop) ? 0 : (root.height - height) / 2)
    }
}
