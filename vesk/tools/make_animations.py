#!/usr/bin/env python3
"""Writes the two animations of vesk/assets/lottie in the bodymovin keyframe
form that Qt Lottie reads (each keyframe with "s" and "e", the last only "t").

    vesk/tools/make_animations.py vesk/assets/lottie
"""
import json
import random
import sys
from pathlib import Path

EASE = {"i": {"x": [0.5], "y": [1]}, "o": {"x": [0.5], "y": [0]}}
EASE_2D = {"i": {"x": 0.5, "y": 1}, "o": {"x": 0.5, "y": 0}}


def static(value):
    return {"a": 0, "k": value}


def keyframes(frames, two_d=False):
    """frames: [(t, value)], the last value ends the animation; of two frames
    at the same moment the later one counts."""
    frames = [f for f, following in zip(frames, frames[1:] + [None])
              if following is None or following[0] != f[0]]
    out = []
    for (t, value), (_, following) in zip(frames, frames[1:]):
        out.append({"t": t, "s": value, "e": following, **(EASE_2D if two_d else EASE)})
    out.append({"t": frames[-1][0]})
    return {"a": 1, "k": out}


def transform(opacity, position):
    return {"o": opacity, "r": static(0), "p": position, "a": static([0, 0, 0]),
            "s": static([100, 100, 100])}


def group(items):
    return {"ty": "gr", "nm": "group", "it": items + [{
        "ty": "tr", "p": static([0, 0]), "a": static([0, 0]), "s": static([100, 100]),
        "r": static(0), "o": static(100)}]}


def layer(index, name, ks, shapes, out_point):
    return {"ddd": 0, "ind": index, "ty": 4, "nm": name, "sr": 1, "ks": ks, "ao": 0,
            "shapes": shapes, "ip": 0, "op": out_point, "st": 0, "bm": 0}


def composition(name, width, height, frames, layers):
    return {"v": "5.5.2", "fr": 30, "ip": 0, "op": frames, "w": width, "h": height, "nm": name,
            "ddd": 0, "assets": [], "layers": layers}


def twinkling_stars():
    """Thirty stars that brighten and fade at their own moments, 4 s a loop."""
    rng = random.Random(11)
    frames = 120
    layers = []
    for index in range(1, 31):
        peak = rng.randrange(20, 100)
        low, high = rng.choice([(10, 70), (0, 100), (20, 60)])
        size = rng.choice([2, 3, 3, 4, 5])
        opacity = keyframes([(0, [low]), (peak, [high]), (frames, [low])])
        position = static([rng.randrange(20, 980), rng.randrange(20, 630), 0])
        disc = group([
            {"ty": "el", "nm": "disc", "p": static([0, 0]), "s": static([size, size])},
            {"ty": "fl", "nm": "fill", "c": static([0.85, 0.8, 1, 1]), "o": static(100)},
        ])
        layers.append(layer(index, "star %d" % index, transform(opacity, position), [disc], frames))
    return composition("background_star", 1000, 650, frames, layers)


def falling_arrow(frames):
    """A chevron that fades in, falls through the box and fades out."""
    middle = frames // 2
    position = keyframes([(0, [24, 8, 0]), (middle, [24, 22, 0]), (frames, [24, 34, 0])],
                         two_d=True)
    opacity = keyframes([(0, [0]), (middle, [100]), (frames, [0])])
    chevron = group([
        {"ty": "sh", "nm": "chevron", "ks": static({
            "i": [[0, 0], [0, 0], [0, 0]], "o": [[0, 0], [0, 0], [0, 0]],
            "v": [[-9, -5], [0, 4], [9, -5]], "c": False})},
        {"ty": "st", "nm": "line", "c": static([0.7, 0.55, 1, 1]), "o": static(100),
         "w": static(3.5), "lc": 2, "lj": 2},
    ])
    return layer(1, "arrow", transform(opacity, position), [chevron], frames)


def floor():
    """The line the arrow falls to."""
    bar = group([
        {"ty": "rc", "nm": "bar", "p": static([0, 0]), "s": static([26, 3.5]), "r": static(1.75)},
        {"ty": "fl", "nm": "fill", "c": static([0.55, 0.36, 0.96, 1]), "o": static(100)},
    ])
    return layer(2, "floor", transform(static(70), static([24, 42, 0])), [bar], 48)


def reduce_arrows():
    """A chevron falling to a line, 1.6 s a loop."""
    frames = 48
    return composition("reduce", 48, 48, frames, [falling_arrow(frames), floor()])


def main():
    directory = Path(sys.argv[1])
    directory.mkdir(parents=True, exist_ok=True)
    for name, animation in (("background_star.json", twinkling_stars()),
                            ("reduce.json", reduce_arrows())):
        (directory / name).write_text(json.dumps(animation, separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
