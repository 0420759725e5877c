import QtQuick
import Velkor

// The logo disc: an 11 px ring running from magenta (top right) to violet
// (bottom left) around the logo image.
Item {
    id: root

    property real outerSize: 222
    property size imageSize: Qt.size(129, 96)

    width: outerSize
    height: outerSize
    layer.enabled: true
    layer.smooth: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        // A vertical gradient turned by 45° runs corner to corner.
        rotation: 45
        gradient: Gradient {
            GradientStop { position: 0; color: VeskStyle.magenta }
            GradientStop { position: 1; color: VeskStyle.violet }
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 11
        radius: height / 2
        gradient: Gradient {
            GradientStop { position: 0; color: "#2a1d52" }
            GradientStop { position: 1; color: "#140e2c" }
        }
    }

    Image {
        anchors.centerIn: parent
        width: root.imageSize.width
        height: root.imageSize.height
        source: "qrc:/assets/images/steam_logo.png"
        sourceSize: Qt.size(root.imageSize.width * 2, root.imageSize.height * 2)
        smooth: true
    }
}
