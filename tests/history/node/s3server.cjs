// A local S3 server for the upload tests: the pinned s3rver, listening on
// 127.0.0.1 at a free port, signature checking on, one bucket "shots", the
// objects in the folder given. Prints "PORT <n>" once it accepts requests and
// stops when its standard input closes (so it never outlives its test).
//   node s3server.cjs <folder> [bucket...]
'use strict';
// The pinned server's router calls Array.prototype.toReversed, which Node.js
// has from version 20 on; Debian 12's Node.js is 18.
if (!Array.prototype.toReversed) {
  Object.defineProperty(Array.prototype, 'toReversed', {
    value: function toReversed() { return this.slice().reverse(); },
    writable: true,
    configurable: true,
  });
}
const S3rver = require('@20minutes/s3rver');

const [directory, ...buckets] = process.argv.slice(2);
if (!directory) {
  console.error('usage: node s3server.cjs <folder> [bucket...]');
  process.exit(2);
}
const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  directory,
  silent: true,
  serviceEndpoint: 'localhost',
  allowMismatchedSignatures: false,
  configureBuckets: (buckets.length ? buckets : ['shots']).map((name) => ({ name })),
});
server.run().then(
  (address) => {
    const port = address && address.port ? address.port : server.httpServer.address().port;
    process.stdout.write(`PORT ${port}\n`);
  },
  (err) => {
    console.error(`s3server: ${err && err.message}`);
    process.exit(1);
  },
);
process.stdin.resume();
process.stdin.on('end', () => server.close(() => process.exit(0)));
process.on('SIGTERM', () => server.close(() => process.exit(0)));
