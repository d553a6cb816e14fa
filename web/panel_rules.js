// What the teacher's panel says, and when its button shows a dot: plain
// functions of what the page knows, so that they are tested under Node.
var OrbelinePanelRules = (function () {
  'use strict';
  var DAY_MS = 24 * 60 * 60 * 1000;
  // Rows kept in this browser alone for a week are worth a download.
  var REMIND_AFTER_MS = 7 * DAY_MS;

  function two(n) { return (n < 10 ? '0' : '') + n; }
  // "le 30/12/2026 à 21:50", in the browser's local time.
  function when(ms) {
    var d = new Date(ms);
    return 'le ' + two(d.getDate()) + '/' + two(d.getMonth() + 1) + '/' + d.getFullYear() +
        ' à ' + two(d.getHours()) + ':' + two(d.getMinutes());
  }

  function stateLine(on, count) {
    return (on ? 'Le carnet est activé. ' : 'Le carnet est désactivé. ') +
        count + (count > 1 ? ' lignes gardées.' : ' ligne gardée.');
  }

  // Why this page is not kept for use without the network, or '' when it
  // may be. page: { protocol, secureContext, serviceWorker (the browser
  // has one for this page) }.
  function offlineReason(page) {
    var start = 'Cette page n\u2019est pas gardée pour servir sans réseau\u00a0: ';
    if (page.protocol === 'file:')
      return start + 'elle est ouverte depuis un fichier, et un navigateur ne garde que les ' +
          'pages d\u2019un site en https (voir le guide).';
    if (page.protocol === 'http:' && !page.secureContext)
      return start + 'elle est servie en http, sans https, et le navigateur n\u2019installe ' +
          'alors pas ce qui la garderait (voir le guide).';
    if (!page.serviceWorker)
      return start + 'ce navigateur ne le permet pas ici (navigation privée, ou un réglage de ' +
          'l\u2019établissement).';
    return '';
  }

  // granted: true, false, or null when the browser cannot say.
  function persistLine(granted) {
    if (granted === true)
      return 'Ce navigateur a accepté de garder le carnet\u00a0: il ne l\u2019effacera pas ' +
          'pour faire de la place.';
    if (granted === false)
      return 'Ce navigateur n\u2019a pas promis de garder le carnet\u00a0: il peut l\u2019effacer ' +
          's\u2019il manque de place. Téléchargez-le souvent.';
    return 'Ce navigateur ne dit pas s\u2019il gardera le carnet\u00a0: téléchargez-le souvent.';
  }

  function savedLine(savedAt) {
    return savedAt ? 'Dernier téléchargement du carnet\u00a0: ' + when(savedAt) + '.'
                   : 'Le carnet n\u2019a pas encore été téléchargé depuis ce navigateur.';
  }

  // The button's dot: rows stored since the last download have waited a
  // week (unsavedSince: when the first of them was stored, or null).
  function reminderDue(unsavedSince, now) {
    return unsavedSince !== null && unsavedSince !== undefined &&
        now - unsavedSince >= REMIND_AFTER_MS;
  }
  function reminderLine(unsavedSince, now) {
    if (!reminderDue(unsavedSince, now)) return '';
    var days = Math.floor((now - unsavedSince) / DAY_MS);
    return 'Des lignes attendent depuis ' + days + ' jours dans ce seul navigateur\u00a0: ' +
        'téléchargez le carnet pour les garder aussi ailleurs.';
  }

  function importLine(result) {
    return result.added + ' ligne(s) ajoutée(s)' + (result.unreadable > 0
        ? ', ' + result.unreadable + ' ligne(s) illisible(s) laissée(s) de côté.' : '.');
  }

  return { when: when, stateLine: stateLine, offlineReason: offlineReason,
           persistLine: persistLine, savedLine: savedLine, reminderDue: reminderDue,
           reminderLine: reminderLine, importLine: importLine, REMIND_AFTER_MS: REMIND_AFTER_MS };
})();
if (typeof module === 'object' && module.exports) module.exports = OrbelinePanelRules;
