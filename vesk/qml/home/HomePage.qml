import QtQuick
import QtQuick.Controls.Basic
import Velkor

// The first screen: the night sky with its stars, the acceleration page and
// the plugins page under the two tabs, and the top bar.
VirtualWindow {
    id: root

    // The night sky under a translucent veil, in one fill.
    Rectangle {
        anchors.fill: parent
        radius: VeskStyle.radius
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.tint(VeskStyle.nightTop, "#1a000000") }
            GradientStop { position: 1; color: Qt.tint(VeskStyle.nightBottom, "#1a000000") }
        }
    }

    DecorationClock {
        id: clock
        running: root.visible
    }

    ClockedLottie {
        anchors.fill: parent
        source: "qrc:/assets/lottie/background_star.json"
        clockMs: clock.elapsed
        opacity: 0.8
    }

    StarsView {
        objectName: "stars"
        anchors.fill: parent
        speed: HomeController.starSpeed
        clockMs: clock.elapsed
    }

    SwipeView {
        id: pages
        objectName: "homePages"
        anchors.fill: parent
        clip: true
        onCurrentIndexChanged: tabs.currentIndex = currentIndex

        // Choosing a tab slides to its page with an ease in 300 ms.
        contentItem: ListView {
            model: pages.contentModel
            interactive: pages.interactive
            currentIndex: pages.currentIndex
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: 0
            highlightMoveDuration: 300
            highlightMoveVelocity: -1
            maximumFlickVelocity: 4 * width
        }

        HomeBoosterView {
            clockMs: clock.elapsed
        }
        HomeScriptView {}
    }

    TopBarView {}

    HomeTabBarView {
        id: tabs
        anchors.horizontalCenter: parent.horizontalCenter
        y: 62
        onTabChosen: (index) => pages.setCurrentIndex(index)
    }
}
