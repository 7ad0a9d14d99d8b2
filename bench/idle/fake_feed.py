#!/usr/bin/env python3
"""A loopback stand-in for the USGS and EMSC services for the idle-CPU measurement.

usage: fake_feed.py PORT fresh|old
Serves the weekly summary feed with 60 events a day along the Pacific rim: "fresh" covers the last
seven days up to now (so the newest events pulse), "old" ends the day before yesterday (nothing
pulses). Range queries answer with the same kind of events; EMSC answers with none.
"""
import datetime, http.server, json, random, sys, urllib.parse

PORT, MODE = int(sys.argv[1]), sys.argv[2]


def events(start, end):
    out, day = [], start
    rnd = random.Random(start.toordinal())
    while day < end:
        for i in range(60):
            t = datetime.datetime(day.year, day.month, day.day, tzinfo=datetime.timezone.utc) + \
                datetime.timedelta(seconds=rnd.randint(0, 86399))
            k = rnd.random()
            lat, lon = ((rnd.uniform(-40, 10), rnd.uniform(-78, -68)) if k < 0.3 else
                        (rnd.uniform(30, 45), rnd.uniform(135, 145)) if k < 0.6 else
                        (rnd.uniform(-25, -5), rnd.uniform(165, 180)))
            out.append({"type": "Feature", "id": f"x{day}{i}",
                        "properties": {"mag": round(rnd.uniform(1, 6.5), 1), "place": "Test region",
                                       "time": int(t.timestamp() * 1000), "type": "earthquake"},
                        "geometry": {"type": "Point",
                                     "coordinates": [lon, lat, rnd.choice([10, 35, 80, 150, 300, 550])]}})
        day += datetime.timedelta(days=1)
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        today = datetime.date.today()
        if 'summary' in url.path:
            end = today + datetime.timedelta(days=1) if MODE == 'fresh' else today - datetime.timedelta(days=1)
            features = events(end - datetime.timedelta(days=7), end)
        elif query.get('format', [''])[0] == 'json' or 'starttime' not in query:
            features = []
        else:
            features = events(datetime.date.fromisoformat(query['starttime'][0][:10]),
                              datetime.date.fromisoformat(query['endtime'][0][:10]))
        body = json.dumps({"type": "FeatureCollection", "features": features}).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)


http.server.ThreadingHTTPServer(('127.0.0.1', PORT), Handler).serve_forever()
