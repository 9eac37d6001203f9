// Runs the Khronos glTF validator on each file named on the command line and prints one summary
// line per file, then its errors and warnings. Exit status: 0 when no file has an error or a
// warning, 1 when one has, 2 when the validator cannot be run or a file cannot be read.
'use strict';

const fs = require('fs');
const path = require('path');

let validator;
try {
    validator = require('gltf-validator');
} catch (e) {
    console.error('the glTF validator is not installed (' + e.code + '): run scripts/setup.sh');
    process.exit(2);
}

const kSeverity = ['error', 'warning', 'info', 'hint'];

async function validate(file) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    const folder = path.dirname(path.resolve(file));
    const report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0,
        writeTimestamp: false,
        externalResourceFunction: (uri) =>
            fs.promises.readFile(path.resolve(folder, decodeURIComponent(uri)))
                .then((data) => new Uint8Array(data)),
    });
    const issues = report.issues;
    const info = report.info || {};
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos, ${issues.numHints} hints; ` +
                `${info.drawCallCount} draw calls, ${info.totalTriangleCount} triangles, ` +
                `${info.totalVertexCount} vertices (validator ${report.validatorVersion})`);
    for (const message of issues.messages) {
        if (message.severity <= 1) {
            console.log(`  ${kSeverity[message.severity]} ${message.code} at ` +
                        `${message.pointer || '(file)'}: ${message.message}`);
        }
    }
    return issues.numErrors === 0 && issues.numWarnings === 0;
}

async function main(files) {
    if (files.length === 0) {
        console.error('usage: node validate.js FILE.glb|FILE.gltf ...');
        return 2;
    }
    let clean = true;
    for (const file of files) {
        try {
            clean = (await validate(file)) && clean;
        } catch (e) {
            console.error(`${file}: cannot be validated: ${e}`);
            return 2;
        }
    }
    return clean ? 0 : 1;
}

main(process.argv.slice(2)).then((status) => process.exit(status));
