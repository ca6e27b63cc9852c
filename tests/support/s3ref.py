#!/usr/bin/env python3
"""Reference side of the S3 tests, over Debian's python3-botocore.

  s3ref.py sign < request.json
      Signs one request with botocore's S3SigV4Auth at the given time and
      prints {"canonical", "stringToSign", "authorization", "headers"} as JSON.
      request.json: {"method", "scheme", "host", "path" (unencoded),
      "headers": {name: value}, "payload_b64", "region", "service",
      "time": "yyyymmddTHHMMSSZ", "access", "secret"}. The path is encoded the
      way botocore's own S3 client encodes keys.

  s3ref.py get ENDPOINT BUCKET KEY OUT [ACCESS SECRET]
      Fetches one object with botocore's S3 client (path style) into OUT.

  s3ref.py list ENDPOINT BUCKET [ACCESS SECRET]
      Prints the bucket's keys, one a line.
"""
import base64
import datetime
import json
import sys

import botocore.auth
import botocore.session
from botocore.awsrequest import AWSRequest
from botocore.config import Config
from botocore.credentials import Credentials
from botocore.utils import percent_encode


def sign(req):
    fixed = datetime.datetime.strptime(req["time"], "%Y%m%dT%H%M%SZ")

    class FixedClock(datetime.datetime):
        @classmethod
        def utcnow(cls):
            return fixed

    # botocore reads the clock through its module's datetime name.
    botocore.auth.datetime.datetime = FixedClock
    url = "%s://%s%s" % (req.get("scheme", "https"), req["host"],
                         percent_encode(req["path"], safe="/~"))
    payload = base64.b64decode(req.get("payload_b64", ""))
    request = AWSRequest(method=req.get("method", "PUT"), url=url, data=payload,
                         headers=dict(req.get("headers", {})))
    auth = botocore.auth.S3SigV4Auth(Credentials(req["access"], req["secret"]),
                                     req.get("service", "s3"), req.get("region", "us-east-1"))
    auth.add_auth(request)
    # The canonical request as it was signed: without the header it produced.
    authorization = request.headers["Authorization"]
    del request.headers["Authorization"]
    canonical = auth.canonical_request(request)
    string_to_sign = auth.string_to_sign(request, canonical)
    if auth.signature(string_to_sign, request) not in authorization:
        raise SystemExit("botocore's own pieces do not give its signature")
    request.headers["Authorization"] = authorization
    return {
        "canonical": canonical,
        "stringToSign": string_to_sign,
        "authorization": authorization,
        "url": url,
        "headers": {k: v for k, v in request.headers.items()},
    }


def client(endpoint, access, secret):
    session = botocore.session.get_session()
    return session.create_client(
        "s3", endpoint_url=endpoint, region_name="us-east-1",
        aws_access_key_id=access, aws_secret_access_key=secret,
        config=Config(s3={"addressing_style": "path"}, retries={"max_attempts": 1}))


def main(argv):
    if len(argv) >= 2 and argv[1] == "sign":
        json.dump(sign(json.load(sys.stdin)), sys.stdout, ensure_ascii=False)
        return 0
    if len(argv) >= 6 and argv[1] == "get":
        access, secret = (argv[6], argv[7]) if len(argv) >= 8 else ("S3RVER", "S3RVER")
        body = client(argv[2], access, secret).get_object(Bucket=argv[3], Key=argv[4])["Body"].read()
        with open(argv[5], "wb") as out:
            out.write(body)
        return 0
    if len(argv) >= 4 and argv[1] == "list":
        access, secret = (argv[4], argv[5]) if len(argv) >= 6 else ("S3RVER", "S3RVER")
        for item in client(argv[2], access, secret).list_objects(Bucket=argv[3]).get("Contents", []):
            print(item["Key"])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
