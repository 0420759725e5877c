pragma Singleton
import QtQuick

// The colours and type sizes of every screen.
QtObject {
    readonly property color violet: "#8b5cf6"
    readonly property color magenta: "#e040fb"
    readonly property color pink: "#f472b6"
    readonly property color purple: "#7c3aed"
    readonly property color nightTop: "#1d153a"
    readonly property color nightBottom: "#0b0818"
    readonly property color dialog: "#241a45"
    readonly property color card: "#1effffff"
    readonly property color line: "#26ffffff"
    readonly property color text: "#ffffff"
    readonly property color mutedText: "#b3aacd"
    readonly property color success: "#34d399"
    readonly property int radius: 12
    readonly property int small: 12
    readonly property int body: 14
    readonly property int title: 16
    readonly property int headline: 26
}
