import QtQuick
import QtQuick.Controls.Basic
import Vellora.Ui

// The help text, starting with the tour button. It lives in the help panel on wide screens and
// in the help dialog on narrow ones.
Column {
    id: help

    required property LanguageModel language
    readonly property var tx: language.texts
    // Heading key, then the paragraph or list keys below it.
    readonly property var sections: [
        ["", ["help_li_keys"]],
        ["help_h3_interact", ["help_li_drag", "help_li_wheel", "help_li_pinch", "help_li_twofinger_pan",
                              "help_li_hover", "help_li_tap"]],
        ["help_h3_points", ["help_p_points1", "help_p_points2"]],
        ["help_h3_pulse", ["help_p_pulse1", "help_p_pulse2"]],
        ["help_h3_volcanoes", ["help_p_volcanoes1", "help_p_volcanoes2"]],
        ["help_h3_lists", ["help_p_lists"]],
        ["help_h3_legend", ["help_p_legend1", "help_p_legend2"]],
        ["help_h3_stats", ["help_li_stats_max", "help_li_stats_play", "help_li_stats_pause",
                           "help_li_stats_latest", "help_li_stats_speed", "help_li_stats_period"]],
        ["help_h3_timeline", ["help_li_tl_range", "help_li_tl_year", "help_li_tl_month", "help_li_tl_week"]],
        ["help_h3_settings", ["help_li_set_lang", "help_li_set_mag", "help_li_set_size", "help_li_set_auto",
                              "help_li_set_rot", "help_li_set_opacity", "help_li_set_trail",
                              "help_li_set_backdarken", "help_li_set_depthscale", "help_li_set_flatdisabled",
                              "help_li_set_quakes", "help_li_set_plates", "help_li_set_labels",
                              "help_li_set_continents", "help_li_set_depthlines", "help_li_set_volcanoes"]],
        ["help_h3_toolbox", ["help_li_tool_rotate", "help_li_tool_move", "help_li_tool_pivot",
                             "help_li_tool_zoom", "help_li_tool_north", "help_li_tool_flat", "help_li_tool_globe"]],
        ["help_h3_about", ["help_p_about"]]
    ]

    signal tourRequested

    objectName: "helpBody"
    width: parent ? parent.width : 0
    spacing: 8

    Button {
        id: tourButton
        objectName: "tourRestartBtn"
        text: help.tx.tour_restart_btn
        onClicked: help.tourRequested()
        palette.button: Theme.controlFill
        palette.buttonText: Theme.accent
        font.pixelSize: Theme.bodyPixelSize
        FocusRing {
            shown: tourButton.visualFocus
            targetRadius: 2
        }
    }

    Repeater {
        model: help.sections
        delegate: Column {
            required property var modelData
            width: help.width
            spacing: 4
            Text {
                visible: modelData[0].length > 0
                width: parent.width
                topPadding: 4
                text: modelData[0].length > 0 ? help.tx[modelData[0]] : ""
                color: Theme.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Repeater {
                model: modelData[1]
                delegate: Text {
                    required property string modelData
                    width: help.width
                    text: help.tx[modelData]
                    textFormat: Text.StyledText
                    color: Theme.text
                    linkColor: Theme.accent
                    font.pixelSize: 12
                    lineHeight: 1.15
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
