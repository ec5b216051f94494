// The page's scripts as ES modules: every name defined or imported, none
// declared twice or assigned through an import, every name imported
// exported, and no import cycle among the parts.
import importPlugin from 'eslint-plugin-import';
import globals from 'globals';

export default [
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: globals.browser },
    plugins: { import: importPlugin },
    rules: {
      'no-undef': 'error',
      'no-redeclare': 'error',
      'no-import-assign': 'error',
      'import/no-cycle': 'error',
      'import/named': 'error',
      'import/no-unresolved': 'error',
    },
  },
];
