'use strict';
// An independent cast client drives zelplayer-receiver through launch, load, pause, play, seek,
// volume and stop. A second independent client joins the same application and must hear every
// change as a broadcast status: such clients raise status events for broadcasts alone. With
// --play the receiver really plays an HLS clip that ffmpeg makes and this script serves; the
// statuses then follow the player (position, duration, silence while paused).
//
// usage: node drive-receiver.js ZELPLAYER_RECEIVER [--play]
const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { log, fail, bound, check, start, eventually, call, requirePackage } = require('./lib/peers');

const { Client, DefaultMediaReceiver } = requirePackage('castv2-client');

const receiverPath = process.argv[2];
const play = process.argv[3] === '--play';
if (!receiverPath) fail(new Error('usage: node drive-receiver.js ZELPLAYER_RECEIVER [--play]'));
bound(play ? 90 : 60);

const delay = (seconds) => new Promise((resolve) => setTimeout(resolve, seconds * 1000));

/// A 20 s HLS clip served on 127.0.0.1; its address.
async function serveClip() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zel-interop-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  execFileSync('ffmpeg', [
    '-v', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc=duration=20:size=320x180:rate=25',
    '-f', 'lavfi', '-i', 'sine=frequency=440:duration=20', '-c:v', 'libx264', '-preset',
    'ultrafast', '-g', '25', '-c:a', 'aac', '-shortest', '-f', 'hls', '-hls_time', '2',
    '-hls_playlist_type', 'vod', '-hls_segment_filename', path.join(dir, 'seg%d.ts'),
    path.join(dir, 'clip.m3u8'),
  ], { timeout: 30000 });
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://x').pathname);
    fs.readFile(path.join(dir, name), (error, body) => {
      response.statusCode = error ? 404 : 200;
      response.end(error ? '' : body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.unref();
  return `http://127.0.0.1:${server.address().port}/clip.m3u8`;
}

async function connect(port, name) {
  const client = new Client();
  client.on('error', (error) => fail(new Error(`${name}: ${error.message}`)));
  await new Promise((resolve) => client.connect({ host: '127.0.0.1', port }, resolve));
  log(`${name} connected`);
  return client;
}

async function main() {
  const contentId = play ? await serveClip() : 'http://127.0.0.1:9/interop/clip.m3u8';
  const receiver = start('receiver', receiverPath,
                         ['--port', '0', ...(play ? [] : ['--scripted']), '--seconds', '85']);
  const [, port] = await receiver.line(/listening on 127\.0\.0\.1:(\d+)/, 20);

  // The observer is connected before anything happens, so it hears every broadcast.
  const observer = await connect(Number(port), 'observer');
  const observerReceiverStatuses = [];
  observer.on('status', (status) => observerReceiverStatuses.push(status));
  const driver = await connect(Number(port), 'driver');
  const driverMediaStatuses = [];

  const availability = await call(driver, 'getAppAvailability', DefaultMediaReceiver.APP_ID);
  check(availability[DefaultMediaReceiver.APP_ID] === true, 'the application is available');

  const app = await call(driver, 'launch', DefaultMediaReceiver);
  app.on('status', (status) => driverMediaStatuses.push(status));
  check(app.session && app.session.appId === DefaultMediaReceiver.APP_ID && app.session.transportId,
        'the launch answer names the running application and its transport');
  await eventually(observerReceiverStatuses,
                   (s) => (s.applications || []).some((a) => a.sessionId === app.session.sessionId),
                   'the observer hears the launch in a receiver status broadcast');

  const sessions = await call(observer, 'getSessions');
  const joined = await call(observer, 'join', sessions[0], DefaultMediaReceiver);
  const observed = [];
  joined.on('status', (status) => observed.push(status));
  const observerCloses = [];
  joined.on('close', () => observerCloses.push('closed'));
  // The answer comes on the same connection after the CONNECT: the observer is connected to
  // the application before the driver loads anything.
  check((await call(joined, 'getStatus')) === undefined, 'no media before the load');

  // Played, the duration is the one the player finds; scripted, the one the sender gave.
  const media = {
    contentId,
    contentType: 'application/x-mpegURL',
    streamType: 'BUFFERED',
    ...(play ? {} : { duration: 20 }),
    metadata: { metadataType: 0, title: 'Interop clip' },
  };
  const loaded = await call(app, 'load', media, { autoplay: true, currentTime: 2 });
  const session = loaded.mediaSessionId;
  check(session > 0 && loaded.playerState === 'PLAYING' && loaded.currentTime === 2,
        'the load answer: a media session, playing from 2 s');
  check(loaded.media && loaded.media.contentId === media.contentId &&
        loaded.media.duration === (play ? undefined : 20),
        'the load answer carries the media (and the duration given)');
  await eventually(observed, (s) => s.mediaSessionId === session && s.playerState === 'PLAYING',
                   'the observer hears the load');
  // The client takes its media session from the broadcast, not from the answer.
  await eventually(driverMediaStatuses, (s) => s.mediaSessionId === session,
                   'the driver hears its load as a status event');
  if (play) {
    const moving = await eventually(
      observed, (s) => s.playerState === 'PLAYING' && s.currentTime > 3 && s.media.duration > 0,
      'playing, the position moves and the duration is known', 20);
    check(Math.abs(moving.media.duration - 20) < 0.5, `the player's duration (${moving.media.duration} s)`);
  }

  const paused = await call(app, 'pause');
  check(paused.playerState === 'PAUSED' && paused.mediaSessionId === session, 'pause answered PAUSED');
  await eventually(observed, (s) => s.playerState === 'PAUSED', 'the observer hears the pause');
  if (play) {
    // The player may report where it really stopped once (it reports every second); then
    // nothing moves.
    await delay(2.2);
    const quietFrom = observed.length;
    await delay(2.5);
    check(observed.length === quietFrom && observed[quietFrom - 1].playerState === 'PAUSED',
          'paused, no status is sent while nothing changes');
  }

  const played = await call(app, 'play');
  check(played.playerState === 'PLAYING', 'play answered PLAYING');
  const pausedAt = observed.findIndex((s) => s.playerState === 'PAUSED');
  await eventually(observed, (s, i) => i > pausedAt && s.playerState === 'PLAYING',
                   'the observer hears the play');

  const sought = await call(app, 'seek', 12.5);
  check(sought.currentTime === 12.5 && sought.playerState === 'PLAYING', 'seek answered 12.5 s');
  await eventually(observed, (s) => s.currentTime === 12.5, 'the observer hears the seek');
  if (play) {
    await eventually(observed, (s) => s.playerState === 'PLAYING' && s.currentTime > 13,
                     'playing on from the new position', 15);
  }

  const volume = await call(driver, 'setVolume', { level: 0.25 });
  check(volume.level === 0.25, 'the volume answer has the new level');
  await eventually(observerReceiverStatuses, (s) => s.volume && s.volume.level === 0.25,
                   'the observer hears the volume change');
  const muted = await call(driver, 'setVolume', { muted: true });
  check(muted.muted === true && muted.level === 0.25, 'muting keeps the level');

  const stopped = await call(app, 'stop');
  check(stopped.playerState === 'IDLE' && stopped.idleReason === 'CANCELLED',
        'stop answered IDLE (CANCELLED)');
  await eventually(observed, (s) => s.playerState === 'IDLE' && s.idleReason === 'CANCELLED',
                   'the observer hears the stop');
  // Whatever the stop broadcast is on the observer's connection before this answer.
  if (play) await delay(2.5); // a playing receiver reported every second: now it is silent
  const afterStop = await call(joined, 'getStatus');
  check(afterStop && afterStop.playerState === 'IDLE', 'asked again, the media is IDLE');
  check(observed.filter((s) => s.playerState === 'IDLE').length === 1,
        'the IDLE status is broadcast once');
  // The client learns the media session from broadcasts: without them it could not pause.
  await eventually(driverMediaStatuses, (s) => s.playerState === 'IDLE',
                   'the driver hears its own stop as a status event');
  const states = driverMediaStatuses.map((s) => s.playerState)
                     .filter((state) => state !== 'BUFFERING')
                     .filter((state, i, all) => i === 0 || all[i - 1] !== state);
  check(JSON.stringify(states) === JSON.stringify(['PLAYING', 'PAUSED', 'PLAYING', 'IDLE']),
        `the driver heard each of its changes: ${states.join(', ')}`);

  const applications = await call(driver, 'stop', app);
  check(applications.length === 0, 'stopping the application leaves none running');
  await eventually(observerReceiverStatuses, (s) => (s.applications || []).length === 0 &&
                   observerReceiverStatuses.indexOf(s) > 0,
                   'the observer hears that the application stopped');
  await eventually(observerCloses, Boolean,
                   'the observer\'s application connection is closed by the receiver');

  driver.close();
  observer.close();
  receiver.child.kill('SIGTERM');
  const { code, signal } = await receiver.exited;
  check(code === 0, `the receiver stops cleanly on SIGTERM (code ${code}, signal ${signal})`);
  log(`done: ${observed.length} media and ${observerReceiverStatuses.length} receiver broadcasts observed`);
  process.exit(0);
}

main().catch(fail);
