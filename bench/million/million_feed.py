#!/usr/bin/env python3
"""A loopback stand-in for the event services with a synthetic catalogue of N events (default
1,000,000) over the last 365 days, for the screenshot and start-up runs at that size.

usage: million_feed.py PORT [N]
The events lie along bands that follow the main plate boundaries plus a worldwide scatter, at
all depths; the newest thousand fall in the last 24 hours so that they pulse. The weekly summary
holds the last seven days; a range query (starttime, endtime) answers the events in its window, or
400 "exceeds search limit" above 20,000 of them, as the real service does, so "?days=365" loads the
whole catalogue in windows. EMSC and EONET answer with empty collections. The events are built once.
"""
import bisect, datetime, http.server, math, random, sys, time, urllib.parse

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


def events():
    rnd = random.Random(20)
    now = int(time.time() * 1000)
    out = []
    for i in range(N):
        lat, lon = point(rnd)
        age = rnd.uniform(0, 86_000_000) if i < 1000 else rnd.uniform(86_400_000, 365 * 86_400_000)
        depth = rnd.uniform(0, 70) if rnd.random() < 0.8 else rnd.uniform(70, 690)
        mag = round(min(8.0, 0.5 + rnd.expovariate(1.1)), 1)
        t = now - int(age)
        out.append((t, '{"type":"Feature","id":"s%d","properties":{"mag":%.1f,"place":"Synthetic %d",'
                       '"time":%d},"geometry":{"type":"Point","coordinates":[%.4f,%.4f,%.1f]}}'
                    % (i, mag, i % 1000, t, lon, lat, depth)))
    out.sort()
    return now, [t for t, _ in out], [f for _, f in out]


NOW, TIMES, FEATURES = events()
SEARCH_LIMIT = 20000
EMPTY = b'{"type":"FeatureCollection","features":[],"events":[]}'
print(f"serving {N} events", flush=True)


def collection(first, last):
    return ('{"type":"FeatureCollection","features":[' + ",".join(FEATURES[first:last]) + "]}").encode()


def epoch_ms(text):
    text = text.replace("Z", "")
    fmt = "%Y-%m-%dT%H:%M:%S" if "T" in text else "%Y-%m-%d"
    when = datetime.datetime.strptime(text[:19], fmt).replace(tzinfo=datetime.timezone.utc)
    return int(when.timestamp() * 1000)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, data):
        self.send_response(status)
        self.send_header('Content-Type', 'application/json' if status == 200 else 'text/plain')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        if 'summary' in url.path:
            return self.answer(200, collection(bisect.bisect_left(TIMES, NOW - 7 * 86_400_000), len(TIMES)))
        if 'fdsnws' in url.path and 'starttime' in query and query.get('format') == ['geojson']:
            first = bisect.bisect_left(TIMES, epoch_ms(query['starttime'][0]))
            last = bisect.bisect_left(TIMES, epoch_ms(query['endtime'][0])) if 'endtime' in query else len(TIMES)
            if last - first > SEARCH_LIMIT:
                return self.answer(400, b'Error 400: Bad Request\n\n%d matching events exceeds search limit of '
                                        b'%d. Modify the search to match fewer events.\n' % (last - first, SEARCH_LIMIT))
            return self.answer(200, collection(first, last))
        return self.answer(200, EMPTY)


http.server.ThreadingHTTPServer(('127.0.0.1', PORT), Handler).serve_forever()
