#!/usr/bin/env python3
"""Regenerates KestroNFeServicos.ini (the built-in SEFAZ service table) from
the published address lists:

    python3 gerar_servicos.py dados > KestroNFeServicos.ini

Sections: <NFe|NFCe>_<UF or authority>_<P|H>. A state served by another
authority only holds "Usar" (and its consultation addresses). Service keys are
<Service>_<version>; "WSDL" and "SoapAction" name the sections holding each
service's namespace and SOAP action.
"""
import collections
import csv
import os
import sys

NS = "http://www.portalfiscal.inf.br/nfe/wsdl/"
AUTORIDADE = {"SVCAN": "SVC-AN", "SVCRS": "SVC-RS"}
SERVICO = {"CscNFCe": "AdministrarCSCNFCe", "RecepcaoEPEC": "EventoEPEC",
           "NfeDistribuicaoDFe": "NFeDistribuicaoDFe"}
MODELO = {"55": "NFe", "65": "NFCe"}
AMBIENTE = {"producao": "P", "homologacao": "H", "1": "P", "2": "H"}


def linhas(caminho):
    with open(caminho, encoding="utf-8") as f:
        dados = [l for l in f if not l.startswith("#")]
    return list(csv.DictReader(dados, delimiter="\t"))


def versao(v):
    return "%.2f" % (float(v) / 100 if float(v) >= 100 else float(v))


def main(pasta):
    servicos = linhas(os.path.join(pasta, "sefaz-services.tsv"))
    autorizadores = linhas(os.path.join(pasta, "sefaz-authorizers.tsv"))
    consultas = linhas(os.path.join(pasta, "nfce-consulta-urls.tsv"))

    secoes = collections.OrderedDict()
    nomes = collections.defaultdict(dict)   # authority -> key -> (operation, method)
    for s in servicos:
        aut = AUTORIDADE.get(s["authority"], s["authority"])
        secao = "%s_%s_%s" % (MODELO[s["model"]], aut, AMBIENTE[s["environment"]])
        sec = secoes.setdefault(secao, collections.OrderedDict())
        if s["service"] == "NfeConsultaQR":
            sec["URL-QRCode_" + versao(s["version"])] = s["url"]
            continue
        chave = "%s_%s" % (SERVICO.get(s["service"], s["service"]), versao(s["version"]))
        sec[chave] = s["url"]
        nomes[aut][chave] = (s["operation"], s["method"])

    # The common namespace sections take the most usual name of each service.
    contagem = collections.defaultdict(collections.Counter)
    for aut, chaves in nomes.items():
        for chave, par in chaves.items():
            contagem[chave][par] += 1
    comum = {chave: c.most_common(1)[0][0] for chave, c in contagem.items()}
    proprios = {aut for aut, chaves in nomes.items() if any(comum[k] != p for k, p in chaves.items())}

    saida = ["; Tabela de servicos SEFAZ (NF-e/NFC-e, leiaute 4.00), gerada por gerar_servicos.py",
             "; a partir dos enderecos publicados. Confira nos portais das autoridades antes de produzir.", ""]

    def escrever(nome, valores):
        saida.append("[%s]" % nome)
        saida.extend("%s=%s" % kv for kv in valores.items())
        saida.append("")

    for secao, valores in secoes.items():
        aut = secao.split("_")[1]
        cab = collections.OrderedDict()
        sufixo = "_" + aut if aut in proprios else ""
        cab["WSDL"] = "WSDL_V4" + sufixo
        cab["SoapAction"] = "SOAP_V4" + sufixo
        cab.update(valores)
        secoes[secao] = cab

    # States served by another authority redirect to it.
    for a in autorizadores:
        modelo, uf = MODELO[a["model"]], a["uf"]
        aut = AUTORIDADE.get(a["authority"], a["authority"])
        uf = AUTORIDADE.get(uf, uf)
        for amb in ("P", "H"):
            secao = "%s_%s_%s" % (modelo, uf, amb)
            if uf != aut:
                sec = secoes.setdefault(secao, collections.OrderedDict())
                novo = collections.OrderedDict([("Usar", "%s_%s_%s" % (modelo, aut, amb))])
                novo.update((k, v) for k, v in sec.items() if k.startswith("URL-"))
                secoes[secao] = novo
            else:
                secoes.setdefault(secao, collections.OrderedDict())
    for c in consultas:
        secao = "NFCe_%s_%s" % (c["uf"], AMBIENTE[c["tpAmb"]])
        secoes.setdefault(secao, collections.OrderedDict())["URL-ConsultaNFCe"] = c["url"]

    for secao in sorted(secoes):
        escrever(secao, secoes[secao])
    escrever("WSDL_V4", collections.OrderedDict((k, NS + p[0]) for k, p in sorted(comum.items())))
    escrever("SOAP_V4", collections.OrderedDict((k, NS + p[0] + "/" + p[1]) for k, p in sorted(comum.items())))
    for aut in sorted(proprios):
        todos = dict(comum)
        todos.update(nomes[aut])
        escrever("WSDL_V4_" + aut, collections.OrderedDict((k, NS + p[0]) for k, p in sorted(todos.items())))
        escrever("SOAP_V4_" + aut, collections.OrderedDict((k, NS + p[0] + "/" + p[1]) for k, p in sorted(todos.items())))
    sys.stdout.write("\n".join(saida))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../../../shared/data"))
