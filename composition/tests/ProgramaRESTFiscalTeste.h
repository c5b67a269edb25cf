#pragma once
// The program of a fiscal terminal with its local REST service: the
// demonstration shop's terminal made fiscal in the settings centre at the
// SEFAZ simulator, as the README says, the receipts printed to the shop's
// file, the day opened over the API by operator 1. The DANFE goes to a file (the
// loopback printer peer answers no status query, each print would wait for it).
#include <curl/curl.h>

#include <QDir>
#include <QJsonArray>
#include <memory>
#include <string>

#include "composition/ModuloPDV.h"
#include "composition/tests/ProgramaRESTTeste.h"
#include "foundation/startup/DtmConexao.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

struct TProgramaRESTFiscal : TProgramaREST {
    std::unique_ptr<TSimuladorSefaz> SefazPropria;
    TSimuladorSefaz& Sefaz;
    const QString UF; // the shop's state

    // Terminal 1 at a simulator of its own, or the terminal given at a
    // simulator shared with other terminals; made fiscal as the README says
    // (testsupport/fiscal/TerminalFiscalTeste.h). Outside SP the shop is in
    // Santa Catarina (a state that voids unused NFC-e numbers whatever the
    // date): its address, registration and city. A port given is the one the
    // settings centre saves for the service (another program's, say).
    explicit TProgramaRESTFiscal(int terminal = 1, TSimuladorSefaz* sefaz = nullptr,
                                 const QString& uf = QStringLiteral("SP"), int porta = 0)
        : TProgramaREST(terminal), SefazPropria(sefaz ? nullptr : std::make_unique<TSimuladorSefaz>()),
          Sefaz(sefaz ? *sefaz : *SefazPropria), UF(uf) {
        Sql(QStringLiteral("update TB_EMPRESA set CRT = 3 where ID_EMPRESA = 1"));
        if (UF == u"SC") {
            Sql(QStringLiteral("update TB_EMPRESA set UF = 'SC', CIDADE = 'FLORIANOPOLIS', CEP = '88010000', "
                               "INSCR_ESTADUAL = '255123450' where ID_EMPRESA = 1"));
            Sql(QStringLiteral("update or insert into TB_CIDADE (COD_IBGE, DESCRICAO, UF) values (4205407, "
                               "'FLORIANOPOLIS', 'SC') matching (COD_IBGE)"));
        }
        if (porta > 0) Porta = porta;
        PrepararPastaProgramaFiscal(Sefaz, UF);
        TTerminalFiscalTeste valores;
        valores.UF = UF;
        valores.PortaWebservice = Porta;
        TornarTerminalFiscal(T.Banco.Caminho(), terminal, T.Config.Pasta, valores);
    }
    // The terminal a program of this process made fiscal before, on its
    // database and configuration folder, at the same `sefaz` (a restart;
    // Reiniciar starts it).
    TProgramaRESTFiscal(TBancoTeste banco, int terminal, const QString& pastaConfig, TSimuladorSefaz& sefaz,
                        const QString& uf = QStringLiteral("SP"))
        : TProgramaREST(std::move(banco), terminal, pastaConfig), Sefaz(sefaz), UF(uf) {}

    QString UrlBase() const { return Sefaz.Url().left(Sefaz.Url().lastIndexOf(u'/') + 1); }

    QString PortaDANFE() const { return QStringLiteral("FILE:") + T.Config.Pasta + QStringLiteral("/danfe.prn"); }
    // The DANFE in printer tags on that port ("FILE:<path>", "TCP:127.0.0.1:<n>").
    void ImprimirEm(const QString& porta) {
        PDV::Composicao::TDtmPDV& pdv = *Modulos().PDV;
        pdv.PosPrinter()->SetModelo(PDV::Impressao::ppEscPosEpson);
        pdv.PosPrinter()->SetPorta(porta);
        PDV::Impressao::TConfiguracaoDANFE danfe;
        danfe.Impressora = QString::fromUtf8(PDV::Impressao::ImpressoraEscPosDireta);
        pdv.ConfigurarDANFE(danfe);
    }

    // Started with operator 1 identified and the day opened.
    bool IniciarComDia() {
        if (!Reiniciar()) return false;
        const TRespostaREST dia = Chamar(QStringLiteral("POST"), QStringLiteral("/api/pdv/abrirdia"), R"({"valor":0})");
        if (dia.Status != 200) T.Erros << QStringLiteral("abrirdia %1: %2").arg(dia.Status).arg(QString::fromUtf8(dia.Corpo));
        return dia.Status == 200;
    }
    // Started with operator 1 identified, on the day a run before opened.
    bool Reiniciar() {
        if (!Iniciar()) {
            T.Erros << QStringLiteral("o programa ou seu servico nao iniciou (porta %1, servico %2)")
                           .arg(Porta)
                           .arg(Programa && Programa->Modulos().Webservice ? QStringLiteral("parado")
                                                                           : QStringLiteral("ausente"));
            return false;
        }
        Modulos().Conexao->Operador()->SetCodigo(1);
        ImprimirEm(PortaDANFE());
        return true;
    }
};

// A sale of the integrating system: `itens` items of 8.46 paid in cash (finalizadora 1).
inline QByteArray CorpoVendaFiscal(const QString& idvenda, int itens = 1) {
    QJsonArray lista;
    for (int i = 1; i <= itens; ++i)
        lista << QJsonObject{{QStringLiteral("referencia"), QStringLiteral("REF-FISCAL-%1").arg(i)},
                             {QStringLiteral("descricao"), QStringLiteral("PRODUTO FISCAL %1").arg(i)},
                             {QStringLiteral("unidade"), QStringLiteral("UN")},
                             {QStringLiteral("vl_unitario"), 8.46},
                             {QStringLiteral("vendaquantidade"), 1},
                             {QStringLiteral("ncm"), QStringLiteral("22021000")},
                             {QStringLiteral("aliquota_tipo"), QStringLiteral("T")},
                             {QStringLiteral("aliquota_valor"), 18},
                             {QStringLiteral("origem"), 0},
                             {QStringLiteral("cst"), QStringLiteral("00")},
                             {QStringLiteral("pis_cst"), QStringLiteral("01")},
                             {QStringLiteral("cofins_cst"), QStringLiteral("01")},
                             {QStringLiteral("cfop"), QStringLiteral("5102")}};
    const QJsonObject pagamento{{QStringLiteral("id_finalizadora"), 1}, {QStringLiteral("valorpago"), 8.46 * itens}};
    return QJsonDocument(QJsonObject{{QStringLiteral("idvenda"), idvenda},
                                     {QStringLiteral("itens"), lista},
                                     {QStringLiteral("pagamentos"), QJsonArray{pagamento}}})
        .toJson(QJsonDocument::Compact);
}

// One call of the service from any thread (libcurl), with the token; status 0 when nothing answered.
inline TRespostaREST ChamarDeOutraThread(int porta, const char* metodo, const QString& caminho,
                                         const QByteArray& corpo = {}) {
    TRespostaREST r;
    CURL* curl = curl_easy_init();
    if (!curl) return r;
    const std::string url = QStringLiteral("http://127.0.0.1:%1%2").arg(porta).arg(caminho).toStdString();
    const std::string token = (QStringLiteral("Authorization: Bearer ") + TProgramaREST::Token).toStdString();
    curl_slist* cabecalhos = curl_slist_append(nullptr, token.c_str());
    cabecalhos = curl_slist_append(cabecalhos, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, metodo);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    if (std::string(metodo) == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, corpo.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(corpo.size()));
    }
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.Corpo);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* dados, size_t tamanho, size_t n, void* destino) {
            static_cast<QByteArray*>(destino)->append(dados, static_cast<qsizetype>(tamanho * n));
            return tamanho * n;
        });
    if (curl_easy_perform(curl) == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        r.Status = static_cast<int>(status);
    }
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(curl);
    return r;
}

} // namespace Kestro::Teste
