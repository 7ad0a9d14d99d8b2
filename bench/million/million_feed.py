#!/usr/bin/env python3
"""A loopback stand-in for the event services that answers the weekly summary with a synthetic
catalogue of N events (default 1,000,000), for the screenshot and start-up runs at that size.

usage: million_feed.py PORT [N]
The events lie along bands that follow the main plate boundaries plus a worldwide scatter, at
all depths; the newest thousand fall in the last 24 hours so that they pulse. Range queries,
EMSC and EONET answer with empty collections. The body (about 160 bytes an event) is built once.
"""
import datetime, http.server, math, random, sys, time

PORT = int(sys.argv[1])
N = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000

# (lat, lon) polylines roughly along subduction zones and ridges.
BANDS = [
    [(-55, -75), (-40, -73), (-20, -70), (-5, -81), (5, -78), (15, -95), (30, -115), (40, -125)],
    [(50, -130), (55, -160), (52, 175), (45, 150), (35, 140), (25, 125), (12, 125), (0, 125)],
    [(0, 125), (-6, 105), (2, 96), (15, 95), (28, 85), (35, 70), (38, 45), (37, 25), (40, 15)],
    [(-5, 150), (-15, 167), (-22, -178), (-35, -178), (-45, 170)],
    [(65, -18), (40, -30), (10, -42), (-15, -13), (-45, -15), (-55, 0)],
]


def point(rnd):
    if rnd.random() < 0.15:
        return math.degrees(math.asin(rnd.uniform(-1, 1))), rnd.uniform(-180, 180)
    band = rnd.choice(BANDS)
    i = rnd.randrange(len(band) - 1)
    (a, b), (c, d) = band[i], band[i + 1]
    if abs(d - b) > 180:
        d += 360 if d < b else -360
    t = rnd.random()
    lat = a + (c - a) * t + rnd.gauss(0, 1.2)
    lon = b + (d - b) * t + rnd.gauss(0, 1.2)
    return max(-89.9, min(89.9, lat)), (lon + 180) % 360 - 180


def body():
    rnd = random.Random(20)
    now = int(time.time() * 1000)
    parts = []
    for i in range(N):
        lat, lon = point(rnd)
        age = rnd.uniform(0, 86_000_000) if i < 1000 else rnd.uniform(86_400_000, 7 * 86_400_000)
        depth = rnd.uniform(0, 70) if rnd.random() < 0.8 else rnd.uniform(70, 690)
        mag = round(min(8.0, 0.5 + rnd.expovariate(1.1)), 1)
        parts.append('{"type":"Feature","id":"s%d","properties":{"mag":%.1f,"place":"Synthetic %d",'
                     '"time":%d},"geometry":{"type":"Point","coordinates":[%.4f,%.4f,%.1f]}}'
                     % (i, mag, i % 1000, now - int(age), lon, lat, depth))
    return ('{"type":"FeatureCollection","features":[' + ",".join(parts) + "]}").encode()


BIG = body()
EMPTY = b'{"type":"FeatureCollection","features":[],"events":[]}'
print(f"serving {N} events, {len(BIG) / 1e6:.0f} MB", flush=True)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        data = BIG if 'summary' in self.path else EMPTY
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)


http.server.ThreadingHTTPServer(('127.0.0.1', PORT), Handler).serve_forever()
