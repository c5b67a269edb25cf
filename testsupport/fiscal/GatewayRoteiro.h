#pragma once
// A scripted tax authority for the fiscal tests: answers in script order,
// echoing the document's identity, keys of the given state and an XML shaped
// like a signed NFC-e.
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <deque>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/emission/GatewayNFCe.h"

namespace Kestro::PDV::Fiscal::Teste {

// One answer of the scripted authority.
struct TResposta {
    TTipoRetornoFiscal Tipo = rfAutorizado;
    int CStat = 100;
    bool FalhaComunicacao = false;
    int CodigoInterno = 0;
    bool FalhaPreparacao = false; // the call raises EPreparacaoNFCe
    QString Protocolo{};          // empty: a well-formed one for an authorisation
};

inline TResposta Autorizada() { return {}; }
inline TResposta TempoEsgotado() { return {rfDesconhecido, 0, true, 12002}; }
inline TResposta Status(TTipoRetornoFiscal tipo, int cstat) { return {tipo, cstat}; }
inline TResposta NaoLocalizada() { return {rfNaoLocalizado, 217}; }

// A gateway whose answers come from a script: keys of the given state, an
// XML shaped like a signed NFC-e, answers echoing the document's identity.
class TGatewayRoteiro final : public IGatewayNFCe {
public:
    int CodigoUF = 35;
    std::deque<TResposta> Respostas;
    QStringList Chamadas; // "ENVIAR" / "CONSULTAR" in call order
    QList<TDocumentoFiscal> Documentos; // as each call received it
    int Preparacoes = 0;

    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& d) override {
        ++Preparacoes;
        const QString chave =
            NFe::GerarChaveAcesso(CodigoUF, d.CNPJ, d.Serie, d.Emissao, d.Numero, d.TipoEmissao, d.CNF, 65);
        return {chave, QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" "
                                      "versao=\"4.00\"><ide><nNF>%2</nNF></ide></infNFe><Signature "
                                      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\">A</Signature></NFe>")
                           .arg(chave)
                           .arg(d.Numero)};
    }
    void ValidarPreparado(const TDocumentoFiscal& d) override {
        if (d.XMLPreparado.isEmpty())
            throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: vazio"));
    }
    TRetornoFiscal Transmitir(const TDocumentoFiscal& d) override { return Responder(d, AcaoEnviar); }
    TRetornoFiscal Consultar(const TDocumentoFiscal& d) override { return Responder(d, AcaoConsultar); }

private:
    TRetornoFiscal Responder(const TDocumentoFiscal& d, const QString& acao) {
        Chamadas << acao;
        Documentos << d;
        if (Respostas.empty())
            throw EDocumentoFiscal(QStringLiteral("roteiro sem resposta"));
        const TResposta a = Respostas.front();
        Respostas.pop_front();
        if (a.FalhaPreparacao)
            throw EPreparacaoNFCe(QStringLiteral("Validacao do XML da NFC-e: schema"));
        TRetornoFiscal r;
        r.Tipo = a.Tipo;
        r.CStat = a.CStat;
        r.Chave = d.Chave;
        r.FalhaComunicacao = a.FalhaComunicacao;
        r.CodigoInterno = a.CodigoInterno;
        r.Protocolo = a.Protocolo;
        r.Mensagem = a.FalhaComunicacao ? QStringLiteral("EKacDFeExceptionTimeOut: Connection Time Out")
                                        : QStringLiteral("Resposta %1").arg(a.CStat);
        if (!a.FalhaComunicacao)
            r.XML = QStringLiteral("<retorno><cStat>%1</cStat></retorno>").arg(a.CStat);
        if (a.Tipo == rfAutorizado) {
            if (r.Protocolo.isEmpty())
                r.Protocolo = QStringLiteral("135260000000001");
            r.RecebidoEm = QDateTime::currentDateTime();
            r.XML = QStringLiteral("<nfeProc>") + d.XMLPreparado + QStringLiteral("<protNFe><infProt><nProt>") +
                    r.Protocolo + QStringLiteral("</nProt></infProt></protNFe></nfeProc>");
        }
        if (a.Tipo == rfNaoLocalizado)
            r.IdentidadeConsulta = {d.Chave, QString::number(d.Ambiente), d.Chave.left(2), QStringLiteral("217")};
        return r;
    }
};

} // namespace Kestro::PDV::Fiscal::Teste
