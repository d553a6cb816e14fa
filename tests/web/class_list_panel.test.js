// The class list's panel module under Node: which files are class lists (by
// their header), the pupils the table shows of a list as the panel writes it
// or as a spreadsheet saved it, and the text it keeps of the table.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const list = require('../../web/class_list_panel.js');

test('a class list is told from a notebook and from anything else by its header', () => {
  const cases = [
    ['eleve;temps_majore;lettres_espacees\nLéa;oui;oui\n', true],
    ['\ufeffeleve;temps_majore;lettres_espacees\r\n', true],
    ['"eleve","lettres_espacees","temps_majore"\r\nLéa,oui,\r\n', true],
    ['ELEVE;TEMPS_MAJORE\n', true],
    ['date;seance;eleve;classe_max;activite;essai;disposition;mots;rang;reponse;juste;' +
     'temps_liste_s;temps_trouve_s;niveau_avant;niveau_apres;decalage_utc;mesures\n', false],
    ['Léa;oui;oui\n', false],
    ['', false],
  ];
  for (const [text, expected] of cases) assert.strictEqual(list.isClassList(text), expected, text);
});

test('the pupils of a list, as written or as a spreadsheet saved it', () => {
  assert.deepStrictEqual(list.pupils('\ufeffeleve;temps_majore;lettres_espacees\nLéa;oui;oui\nTom;1/2;\n\nInès;;OUI\n'), [
    { name: 'Léa', time: 'oui', spaced: true },
    { name: 'Tom', time: '1/2', spaced: false },
    { name: 'Inès', time: '', spaced: true },
  ]);
  // Commas, quotes, columns in another order, 1/3 and non as the program reads them.
  assert.deepStrictEqual(list.pupils('lettres_espacees,eleve,temps_majore\r\nnon,"Zoé, Lou",1/3\r\noui,Ali,non\r\n'), [
    { name: 'Zoé, Lou', time: 'oui', spaced: false },
    { name: 'Ali', time: '', spaced: true },
  ]);
});

test('the text kept of the table: the header, a line a named pupil, read back the same', () => {
  const pupils = [
    { name: ' Léa ', time: 'oui', spaced: true },
    { name: '', time: '1/4', spaced: false },
    { name: 'A;B', time: '', spaced: false },
    { name: 'Tom', time: '1/2', spaced: false },
  ];
  const text = list.textOf(pupils);
  assert.strictEqual(text, 'eleve;temps_majore;lettres_espacees\nLéa;oui;oui\n"A;B";;\nTom;1/2;\n');
  assert.deepStrictEqual(list.pupils(text), [
    { name: 'Léa', time: 'oui', spaced: true },
    { name: 'A;B', time: '', spaced: false },
    { name: 'Tom', time: '1/2', spaced: false },
  ]);
  assert.strictEqual(list.textOf([{ name: ' ', time: 'oui', spaced: true }]), '');
});
