#pragma once
// TDtmMenuFiscal: the fiscal menu's exports. It holds the products chosen for
// a partial stock, runs one register export (ExecutarExportacaoMenuFiscal:
// the PAF-NFC-e register file with its complementary XML, or in Santa
// Catarina the state's own file) and the identified-sales file, and shows
// each register export's outcome. Lives as long as the menu window that
// created it.
//
// Thread: main (it shows messages). Blocks on the database and the disk.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/IdentificacaoAplicativo.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/messages/ResumoProcessamento.h"

namespace Kestro::PDV::Fiscal {

class TControleInEx;

// Writes the Santa Catarina file of a period for the chosen products and gives its name.
using TExportarRegistrosMenuSC =
    std::function<void(const QList<int>& produtos, QString& arquivo, const QDateTime& inicio, const QDateTime& fim)>;

// Given by the composition.
struct TContextoExportacaoMenuFiscal {
    std::function<QString()> UFEmpresa;
    // The ARQUIVOS folder, with a trailing "/".
    std::function<QString()> DiretorioArquivos;
    TExportarRegistrosMenuSC ExportarRegistrosSC;
    // The shared local connection (main thread).
    std::function<BancoDados::TConexao*()> ConexaoDatasets;
    // The company row (CNPJ, INSCR_ESTADUAL, INSCR_MUNICIPAL, RAZAO_SOCIAL, UF); none when not registered.
    std::function<std::optional<BancoDados::TRegistro>()> AbrirEmpresa;
    std::function<TIdentificacaoAplicativo()> Identificacao;
    std::function<TExportadorPAFNFCe*()> Exportador;
    std::function<std::shared_ptr<const TControleInEx>()> Controle;
    std::function<void(const QString& linha)> RegistrarLog;
    // The signed complementary XML beside a PAF file; false when not written.
    std::function<bool(const QString& arquivo)> GravarXMLComplementar;
    // The moment of the file names (the clock when empty).
    std::function<QDateTime()> Agora;
};

// The closures of one register export.
struct TOperacoesExportacaoMenuFiscal {
    std::function<QString()> UFEmpresa;
    std::function<QString()> DiretorioArquivos;
    std::function<void(const Aplicacao::TResumoProcessamento&)> InformarResultado;
    std::function<QDateTime()> Agora;
    TExportarRegistrosMenuSC ExportarSC;
    std::function<void()> MontarRegistrosPAF;
    std::function<void(const QString& arquivo)> GravarRegistrosPAF;
    std::function<void(const QString& linha)> RegistrarLog;
    std::function<bool(const QString& arquivo)> GravarXMLComplementar;
};

// One register export: outside Santa Catarina the blocks are assembled and
// written as "RegistrosPAFNFCe_<yyyyMMddhhmmss>.TXT" with the complementary
// XML beside it (a warning in the outcome when not written); in Santa
// Catarina the state's file. The outcome goes to InformarResultado, then the
// file's full name to `notificar`. A failure adds its stage and message to
// the outcome, informs it and passes on.
void ExecutarExportacaoMenuFiscal(const QList<int>& produtos, const TOperacoesExportacaoMenuFiscal& operacoes,
                                  const TNotificarArquivoPaf& notificar, const QDateTime& inicio, const QDateTime& fim);

// The products chosen for a partial stock: an in-memory table (columns "ID"
// and "Descrição do produto") that is open only while the list is in use.
class TProdutosEscolhidosPAF : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Opens it empty.
    void Abrir();
    // Empties and closes it.
    void Fechar();
    [[nodiscard]] bool Aberta() const { return FAberta; }
    // Appends a product (opens the table when closed).
    void Incluir(int produto, const QString& descricao);
    void Remover(int linha);
    [[nodiscard]] int Quantidade() const { return int(FLinhas.size()); }
    // The chosen identifiers in table order; none when closed.
    [[nodiscard]] QList<int> Produtos() const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

private:
    struct TLinha {
        int Produto = 0;
        QString Descricao;
    };
    QList<TLinha> FLinhas;
    bool FAberta = false;
};

class TDtmMenuFiscal : public QObject {
    Q_OBJECT
public:
    TDtmMenuFiscal(QObject* dono, TContextoExportacaoMenuFiscal contexto);

    TProdutosEscolhidosPAF& ProdutosEscolhidos() { return FProdutos; }

    // The register file of the period (whole days) for the chosen products,
    // its outcome shown ("Exportacao fiscal", or "Exportacao fiscal - XML
    // complementar" when only the XML failed). A failure is shown as
    // "Exportacao fiscal interrompida" and ends in a silent EAbort.
    void GravarArquivoRegistrosPaf(const QDate& dataInicial, const QDate& dataFinal,
                                   const TNotificarArquivoPaf& notificarArquivo);
    // The identified-sales file of the month as `pathArquivo`, with its
    // complementary XML (whose result is not looked at).
    void GravarArquivoZ(int mes, int ano, const QString& cpfCnpj, const QString& pathArquivo);

private:
    BancoDados::TConexao& Conexao() const;
    BancoDados::TRegistro Empresa() const;
    TExportadorPAFNFCe& Exportador() const;

    TContextoExportacaoMenuFiscal FContexto;
    TProdutosEscolhidosPAF FProdutos;
};

} // namespace Kestro::PDV::Fiscal
